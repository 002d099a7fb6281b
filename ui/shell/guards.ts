// Window-wide guards that keep the web view behaving as an application and not as a browser
// page: no browser context menu outside text, no browser shortcuts, no navigation to a
// dropped file.

// Inputs that hold no text to cut, copy or paste.
const menuRefusedInputTypes = new Set(['range', 'checkbox', 'radio', 'button', 'color', 'number']);

/** True when the browser's own context menu may open for a right click on `target`. */
export function allowsBrowserContextMenu(target: EventTarget | null): boolean {
  const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  if (!element) return false;
  if (!element.closest('input, textarea, [contenteditable=""], [contenteditable="true"]')) return false;
  return !(element instanceof HTMLInputElement && menuRefusedInputTypes.has(element.type));
}

/** Prevents every context menu that `allowsBrowserContextMenu` refuses; answers the remover. */
export function installContextMenuGuard(target: Document): () => void {
  const listener = (event: MouseEvent) => {
    if (!allowsBrowserContextMenu(event.target)) event.preventDefault();
  };
  target.addEventListener('contextmenu', listener);
  return () => target.removeEventListener('contextmenu', listener);
}

/** The modifier and key state a browser shortcut is recognised by. */
export interface KeyChord {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

const alwaysBrowserKeys = new Set([
  'f3',
  'f5',
  'f7',
  'f12',
  'browserrefresh',
  'browserback',
  'browserforward',
  'browsersearch',
  'browserfavorites',
  'browserhome',
]);
const ctrlBrowserKeys = new Set(['r', 'f', 'g', 'p', 'u', 'j', 'h', 'd', 'e', '+', '-', '=', ';', '0']);
const ctrlShiftBrowserKeys = new Set(['i', 'j', 'c', 'r', 'delete']);
const altBrowserKeys = new Set(['arrowleft', 'arrowright', 'home']);

/** True for the keys whose browser action (reload, find, zoom, history, developer tools...) must not run. */
export function isBrowserKey(chord: KeyChord): boolean {
  const key = chord.key.toLowerCase();
  const ctrl = chord.ctrlKey || chord.metaKey;
  return (
    alwaysBrowserKeys.has(key) ||
    (ctrl && ctrlBrowserKeys.has(key)) ||
    (ctrl && chord.shiftKey && ctrlShiftBrowserKeys.has(key)) ||
    (chord.altKey && altBrowserKeys.has(key))
  );
}

/**
 * Prevents the default action of browser keys, first in the capture phase; the event still
 * travels on, so the page's own handlers (zoom and fit keys of the sheet) see it.
 */
export function installBrowserKeyGuard(target: Window): () => void {
  const listener = (event: KeyboardEvent) => {
    if (isBrowserKey(event)) event.preventDefault();
  };
  target.addEventListener('keydown', listener, { capture: true });
  return () => target.removeEventListener('keydown', listener, { capture: true });
}

/** True when the dragged data carries files. */
export function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes('Files');
}

/**
 * Keeps a file dropped anywhere from making the web view navigate to it; components that take
 * dropped files handle the drop themselves before it reaches the window.
 */
export function installFileDropGuard(target: Window): () => void {
  const listener = (event: DragEvent) => {
    if (carriesFiles(event)) event.preventDefault();
  };
  target.addEventListener('dragover', listener);
  target.addEventListener('drop', listener);
  return () => {
    target.removeEventListener('dragover', listener);
    target.removeEventListener('drop', listener);
  };
}
