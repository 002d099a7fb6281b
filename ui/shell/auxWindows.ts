// The windows of the program besides "main": which view a window shows, creating, placing,
// showing and closing auxiliary windows, and the calls an auxiliary window makes to window
// "main" over two events ("aux:call" out, "aux:reply" back), matched by call id.

import { t } from '../i18n/language';
import { emit, invoke, listen, subscribe, windowByLabel, type HostWindow } from '../host/host';

/** The root a window renders: the editor ("main") or the Hub. */
export type View = 'main' | 'hub';

/** "hub" when this window's URL query `view` is "hub", otherwise "main". */
export function currentView(search: string = window.location.search): View {
  return new URLSearchParams(search).get('view') === 'hub' ? 'hub' : 'main';
}

/** A parameter of this window's URL query, or null. */
export function viewParam(name: string, search: string = window.location.search): string | null {
  return new URLSearchParams(search).get(name);
}

/** Size, title and limits of one auxiliary window. */
export interface AuxWindowDef {
  width: number;
  height: number;
  title: string;
  resizable: boolean;
  minWidth?: number;
  minHeight?: number;
}

/** Every auxiliary window by label. */
export const auxWindowTable: Readonly<Record<string, AuxWindowDef>> = {
  hub: { width: 1040, height: 680, title: 'Tessaplan Hub', resizable: true, minWidth: 900, minHeight: 600 },
};

/** The event an auxiliary window calls window "main" with. */
export const auxCallEvent = 'aux:call';
/** The event window "main" answers with. */
export const auxReplyEvent = 'aux:reply';

/** A call from an auxiliary window. */
export interface AuxCall {
  id: string;
  action: string;
  args?: unknown;
}

/** The answer to one call. */
export type AuxReply = { id: string; ok: true; value: unknown } | { id: string; ok: false; error?: string };

interface Frame {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where a window of the given logical size sits centred over the main window's logical frame. */
export function centeredOver(main: Frame, width: number, height: number): { x: number; y: number } {
  return {
    x: Math.round(main.x + Math.max(0, (main.width - width) / 2)),
    y: Math.round(main.y + Math.max(0, (main.height - height) / 2)),
  };
}

/** The logical position centring a window over window "main", or null when it cannot be read. */
export async function centerOverMain(
  width: number,
  height: number,
): Promise<{ x: number; y: number } | null> {
  try {
    const label = { label: 'main' };
    const [scale, position, size] = await Promise.all([
      invoke('plugin:window|scale_factor', label),
      invoke('plugin:window|outer_position', label),
      invoke('plugin:window|outer_size', label),
    ]);
    if (!(scale > 0)) return null;
    return centeredOver(
      {
        x: position.x / scale,
        y: position.y / scale,
        width: size.width / scale,
        height: size.height / scale,
      },
      width,
      height,
    );
  } catch {
    return null;
  }
}

async function windowExists(label: string): Promise<boolean> {
  const labels = await invoke('plugin:window|get_all_windows').catch(() => [] as string[]);
  return labels.includes(label);
}

/**
 * Opens the auxiliary window of `label`, or focuses it when it is open already (its query and
 * closing callback then stay as they were). `onClosed` runs once when the window is destroyed.
 */
export async function openAuxWindow(
  label: string,
  query: Record<string, string> = {},
  onClosed?: () => void,
): Promise<HostWindow> {
  const window = windowByLabel(label);
  if (await windowExists(label)) {
    await window.setFocus().catch(() => undefined);
    return window;
  }
  const def = auxWindowTable[label];
  if (!def) throw new Error(`no auxiliary window is called ${label}`);
  const search = new URLSearchParams({ view: label, ...query }).toString();
  const at = await centerOverMain(def.width, def.height);
  if (onClosed) {
    const stop = subscribe<{ label?: string }>('window:destroyed', ({ payload }) => {
      if (payload?.label !== label) return;
      stop();
      onClosed();
    });
  }
  await invoke('plugin:webview|create_webview_window', {
    options: {
      label,
      url: `index.html?${search}`,
      title: def.title,
      width: def.width,
      height: def.height,
      minWidth: def.minWidth,
      minHeight: def.minHeight,
      resizable: def.resizable,
      maximizable: def.resizable,
      minimizable: false,
      ...(at ? { x: at.x, y: at.y } : { center: true }),
      parent: 'main',
      visible: false,
      decorations: false,
    },
  });
  return window;
}

/** Destroys the auxiliary window of `label` when it exists. */
export async function closeAuxWindow(label: string): Promise<void> {
  if (await windowExists(label))
    await windowByLabel(label)
      .destroy()
      .catch(() => undefined);
}

/** Shows and focuses this window (auxiliary windows start hidden). */
export async function showSelf(): Promise<void> {
  const self = windowByLabel(currentLabel());
  await self.show().catch(() => undefined);
  await self.setFocus().catch(() => undefined);
}

/** Destroys this window. */
export async function closeSelf(): Promise<void> {
  await windowByLabel(currentLabel())
    .destroy()
    .catch(() => undefined);
}

function currentLabel(): string {
  return globalThis.__TESSAPLAN_IPC__?.metadata.currentWindow.label ?? 'main';
}

/** A call id: the time in milliseconds, "-", and the base-36 digits of a random fraction. */
export function makeCallId(now: number = Date.now(), random: number = Math.random()): string {
  return `${now}-${random.toString(36).slice(2)}`;
}

/** Calls an action of window "main"; answers its value. No time-out: callers that care race it. */
export function callMain<T = unknown>(action: string, args?: unknown): Promise<T> {
  const id = makeCallId();
  return new Promise<T>((resolve, reject) => {
    let settled = false;
    let stop: (() => void) | undefined;
    listen<AuxReply>(auxReplyEvent, ({ payload }) => {
      if (settled || payload?.id !== id) return;
      settled = true;
      stop?.();
      if (payload.ok) resolve(payload.value as T);
      else reject(new Error(payload.error ?? t('app.failed')));
    }).then((unlisten) => {
      stop = unlisten;
      if (settled) unlisten();
      else emit(auxCallEvent, { id, action, args } satisfies AuxCall).catch(reject);
    }, reject);
  });
}

/** The actions window "main" serves to auxiliary windows. */
export type AuxHandlers = Record<string, (args: unknown) => unknown>;

/** Serves the actions; an action without a handler gets no reply. Answers the function that stops serving. */
export function serveMain(handlers: AuxHandlers): () => void {
  return subscribe<AuxCall>(auxCallEvent, ({ payload }) => {
    const handler = payload && Object.hasOwn(handlers, payload.action) ? handlers[payload.action] : undefined;
    if (!handler) return;
    const { id } = payload;
    Promise.resolve()
      .then(() => handler(payload.args))
      .then(
        (value) => emit(auxReplyEvent, { id, ok: true, value: value ?? null } satisfies AuxReply),
        (error: unknown) =>
          emit(auxReplyEvent, {
            id,
            ok: false,
            error: error instanceof Error ? error.message : String(error),
          } satisfies AuxReply),
      )
      .catch(() => undefined);
  });
}
