// The page's client of the desktop host: named commands, application-wide events and the
// window operations, all through the bridge object the host injects before any page script
// (or the substitute that the page shell installs in a plain browser).

/** Options of one command call: request headers travel with raw-byte bodies. */
export interface InvokeOptions {
  headers?: Record<string, string>;
}

/** The bridge object present on every page of the program. */
export interface HostBridge {
  invoke(command: string, args?: unknown, options?: InvokeOptions): Promise<unknown>;
  transformCallback(callback: (data: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  runCallback(id: number, data: unknown): void;
  metadata: { currentWindow: { label: string }; currentWebview: { label: string }; testHooks?: boolean };
}

declare global {
  // Injected by the host, or the browser substitute of the page shell.
  var __TESSAPLAN_IPC__: HostBridge | undefined;
  // Set by the page shell when it had to install the substitute (browser preview).
  var __TESSAPLAN_BROWSER__: boolean | undefined;
}

/** True when the page runs inside the desktop host rather than in a plain browser. */
export function isNativeHost(): boolean {
  return globalThis.__TESSAPLAN_IPC__ !== undefined && !globalThis.__TESSAPLAN_BROWSER__;
}

/** True only inside a test build of the host, which lets the page install its test hooks. */
export function testHooksEnabled(): boolean {
  return isNativeHost() && globalThis.__TESSAPLAN_IPC__?.metadata.testHooks === true;
}

function bridge(): HostBridge {
  const found = globalThis.__TESSAPLAN_IPC__;
  if (!found) throw new Error('the host bridge is missing from this page');
  return found;
}

/**
 * Calls a named command. A Uint8Array or ArrayBuffer travels as the raw body, anything else as
 * JSON; the promise rejects with the host's error text.
 */
export function invoke<T = unknown>(command: string, args?: unknown, options?: InvokeOptions): Promise<T> {
  try {
    return bridge().invoke(command, args, options) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** One delivered event. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Removes a listener; further events are not delivered. */
export type UnlistenFn = () => void;

/** Which windows' events a listener hears: every window (the default) or one window. */
export type ListenTarget = { kind: 'Any' } | { kind: 'WebviewWindow'; label: string };

/** Listens to an event; answers, once the host has registered the listener, the function that removes it. */
export async function listen<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
  target: ListenTarget = { kind: 'Any' },
): Promise<UnlistenFn> {
  const host = bridge();
  const handlerId = host.transformCallback((data) => handler(data as HostEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event, target, handler: handlerId });
  } catch (error) {
    host.unregisterCallback(handlerId);
    throw error;
  }
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    host.unregisterCallback(handlerId);
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}

/** Like `listen`, but the listener removes itself after the first event. */
export async function once<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
  target?: ListenTarget,
): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | undefined;
  let fired = false;
  unlisten = await listen<T>(
    event,
    (delivered) => {
      if (fired) return;
      fired = true;
      unlisten?.();
      handler(delivered);
    },
    target,
  );
  // An event that arrived before the registration answered could not remove the listener yet.
  if (fired) unlisten();
  return unlisten;
}

/**
 * Listens for as long as the caller wants, without waiting: the returned function stops the
 * listener, also when it is called before the registration has completed (the listener is then
 * removed as soon as it is registered, and hears nothing meanwhile). Registration failures are
 * ignored: a listener nobody can register has nothing to stop.
 */
export function subscribe<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
  target?: ListenTarget,
): () => void {
  let stopped = false;
  let unlisten: UnlistenFn | undefined;
  listen<T>(
    event,
    (delivered) => {
      if (!stopped) handler(delivered);
    },
    target,
  ).then(
    (registered) => {
      if (stopped) registered();
      else unlisten = registered;
    },
    () => undefined,
  );
  return () => {
    if (stopped) return;
    stopped = true;
    unlisten?.();
  };
}

/** Emits an event to every window. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>('plugin:event|emit', { event, payload });
}

/** Emits an event to the window with the given label only. */
export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return invoke<void>('plugin:event|emit_to', { target: label, event, payload });
}

/** The label of the window this page runs in ("main" in the browser preview). */
export function currentWindowLabel(): string {
  return bridge().metadata.currentWindow.label;
}

/** The operations on one window, addressed by its label. */
export interface HostWindow {
  label: string;
  show(): Promise<void>;
  setFocus(): Promise<void>;
  /** Asks the window to close, as its close button would. */
  close(): Promise<void>;
  /** Destroys the window without a close request. */
  destroy(): Promise<void>;
  /** Starts moving the window with the pointer (for windows without a native frame). */
  startDragging(): Promise<void>;
}

/** The window of the given label; nothing is checked until an operation is called. */
export function windowByLabel(label: string): HostWindow {
  const call = (command: string) => () => invoke<void>(`plugin:window|${command}`, { label });
  return {
    label,
    show: call('show'),
    setFocus: call('set_focus'),
    close: call('close'),
    destroy: call('destroy'),
    startDragging: call('start_dragging'),
  };
}

/** The window this page runs in. */
export function getCurrentWindow(): HostWindow {
  return windowByLabel(currentWindowLabel());
}

/** Options of a new web-view window; sizes and positions in logical pixels. */
export interface WebviewWindowOptions {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
  x?: number;
  y?: number;
  focus?: boolean;
}

/** Creates a window showing one of the program's own pages; answers its handle. */
export async function createWebviewWindow(options: WebviewWindowOptions): Promise<HostWindow> {
  await invoke('plugin:webview|create_webview_window', { options });
  return windowByLabel(options.label);
}

/** Opens an outside address with the system's opener. */
export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:opener|open_url', { url });
}

/** The application's product name. */
export function appName(): Promise<string> {
  return invoke<string>('plugin:app|name');
}

/** The application's version text. */
export function appVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}
