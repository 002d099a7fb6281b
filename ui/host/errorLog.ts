// Caught errors of the page go to the host's error log, one entry per text, without
// flooding it: a text repeated within 5 s is dropped and a page sends at most 200.

import { invoke, isNativeHost } from './host';

export const errorLogCap = 200;
const repeatWindowMs = 5000;
const maxChars = 8000;

/**
 * The description of any thrown value: an Error's name and message followed by its stack,
 * a string itself, else JSON. Some engines' stacks hold only frames, without the message.
 */
export function errorText(value: unknown): string {
  if (value instanceof Error) {
    const head = `${value.name}: ${value.message}`;
    const stack = value.stack ?? '';
    if (stack.startsWith(head)) return stack;
    return stack ? `${head}\n${stack}` : head;
  }
  if (typeof value === 'string') return value;
  try {
    const json = JSON.stringify(value);
    if (json !== undefined) return json;
  } catch {
    // falls through to the plain conversion
  }
  return String(value);
}

export interface ErrorLogDeps {
  native: () => boolean;
  send: (text: string) => Promise<unknown>;
  now: () => number;
  console: (text: string) => void;
}

/** A logger with its own memory of the last text, its time and the count sent. */
export function createErrorLog(deps: ErrorLogDeps): (tag: string, error: unknown) => void {
  let lastText: string | undefined;
  let lastTime = 0;
  let sent = 0;
  return (tag, error) => {
    try {
      const text = `[${tag}] ${errorText(error)}`.slice(0, maxChars);
      deps.console(text);
      if (!deps.native()) return;
      const now = deps.now();
      if (text === lastText && now - lastTime < repeatWindowMs) return;
      if (sent >= errorLogCap) return;
      lastText = text;
      lastTime = now;
      sent += 1;
      deps.send(text).catch(() => undefined);
    } catch {
      // logging never throws into the code that caught the error
    }
  };
}

/** Records a caught error under a short tag ("render", "main: error", ...). Never throws. */
export const logError = createErrorLog({
  native: isNativeHost,
  send: (text) => invoke('append_error_log', { text }),
  now: () => Date.now(),
  console: (text) => console.error(text),
});

/** Sends uncaught errors and unhandled rejections of this window to the error log. */
export function installErrorHooks(view: string): void {
  window.addEventListener('error', (event: ErrorEvent) => {
    logError(`${view}: error`, event.error ?? event.message);
  });
  window.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
    logError(`${view}: unhandled rejection`, event.reason);
  });
}

/** Shows the error log in the file manager. Callers ignore its failure. */
export function revealErrorLog(): Promise<unknown> {
  return invoke('reveal_error_log');
}
