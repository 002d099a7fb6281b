// The page's client of the desktop host: named commands, application-wide events and the
// window operations, all through the bridge object the host injects before any page script
// (or the substitute that the page shell installs in a plain browser). Command names, their
// arguments and answers are checked against the map in commands.ts.

import type { ArgsParam, CommandAnswer, JsonCommand, ListenTarget, WebviewWindowOptions } from './commands';

export type { ListenTarget, WebviewWindowOptions } from './commands';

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
 * Hands one call to the bridge, unchecked: a Uint8Array or ArrayBuffer travels as the raw
 * body, anything else as JSON; the promise rejects with the host's error text. The byte
 * helpers (bytes.ts) build on it; everything else calls `invoke`.
 */
export function bridgeCall(command: string, args?: unknown, options?: InvokeOptions): Promise<unknown> {
  try {
    return bridge().invoke(command, args, options);
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Calls a named command with JSON arguments; answers what the host answers. */
export function invoke<C extends JsonCommand>(command: C, ...args: ArgsParam<C>): Promise<CommandAnswer<C>> {
  return bridgeCall(command, args[0]) as Promise<CommandAnswer<C>>;
}

/** One delivered event. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Removes a listener; further events are not delivered. */
export type UnlistenFn = () => void;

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
    eventId = await invoke('plugin:event|listen', { event, target, handler: handlerId });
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
export function emit(event: string, payload?: unknown): Promise<null> {
  return invoke('plugin:event|emit', { event, payload });
}

/** Emits an event to the window with the given label only. */
export function emitTo(label: string, event: string, payload?: unknown): Promise<null> {
  return invoke('plugin:event|emit_to', { target: label, event, payload });
}

/** The label of the window this page runs in ("main" in the browser preview). */
export function currentWindowLabel(): string {
  return bridge().metadata.currentWindow.label;
}

/** The operations on one window, addressed by its label. */
export interface HostWindow {
  label: string;
  show(): Promise<null>;
  setFocus(): Promise<null>;
  /** Asks the window to close, as its close button would. */
  close(): Promise<null>;
  /** Destroys the window without a close request. */
  destroy(): Promise<null>;
  /** Starts moving the window with the pointer (for windows without a native frame). */
  startDragging(): Promise<null>;
}

/** The window of the given label; nothing is checked until an operation is called. */
export function windowByLabel(label: string): HostWindow {
  const call = (command: 'show' | 'set_focus' | 'close' | 'destroy' | 'start_dragging') => () =>
    invoke(`plugin:window|${command}`, { label });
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

/** Creates a window showing one of the program's own pages; answers its handle. */
export async function createWebviewWindow(options: WebviewWindowOptions): Promise<HostWindow> {
  await invoke('plugin:webview|create_webview_window', { options });
  return windowByLabel(options.label);
}

/** Opens an outside address with the system's opener. */
export function openUrl(url: string): Promise<null> {
  return invoke('plugin:opener|open_url', { url });
}

/** The application's version text. */
export function appVersion(): Promise<string> {
  return invoke('plugin:app|version');
}
