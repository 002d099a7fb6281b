// What one key press means to the editor as a whole: the application shortcuts first, then
// (in the sheet view only) playback and the drawing tools. The decision is a plain value so
// the order of matching can be read and tested without a page.

import type { EditorView } from '../../editor/editorState';
import { toolKeyIds } from '../../sheet/toolKeys';
import { matchesShortcut, shortcutKeyIndex, type KeyLike } from '../../editor/shortcuts';

/** What a key press asks the root to do. */
export type AppKeyAction =
  | { kind: 'saveFromField'; saveAs: boolean }
  | { kind: 'shortcuts' }
  | { kind: 'new' }
  | { kind: 'open' }
  | { kind: 'close' }
  | { kind: 'quit' }
  | { kind: 'save'; saveAs: boolean }
  | { kind: 'history'; direction: 'undo' | 'redo' }
  | { kind: 'fit' }
  | { kind: 'zoom'; factor: number }
  | { kind: 'view'; view: EditorView }
  | { kind: 'play' }
  | { kind: 'tool'; id: string; index: number };

/** Where the key press happened. */
export interface KeyContext {
  /** The target is an INPUT, TEXTAREA or SELECT element. */
  fromField: boolean;
  /** The Hub, a dialog or the job view is open. */
  modalOpen: boolean;
  view: EditorView;
}

type Rule = { id: string; action: AppKeyAction; sheetOnly?: boolean };

// The application shortcuts in the order they are matched.
const appRules: readonly Rule[] = [
  { id: 'help.shortcuts', action: { kind: 'shortcuts' } },
  { id: 'file.new', action: { kind: 'new' } },
  { id: 'file.open', action: { kind: 'open' } },
  { id: 'file.close', action: { kind: 'close' } },
  { id: 'file.quit', action: { kind: 'quit' } },
  { id: 'file.saveAs', action: { kind: 'save', saveAs: true } },
  { id: 'file.save', action: { kind: 'save', saveAs: false } },
  { id: 'edit.undo', action: { kind: 'history', direction: 'undo' } },
  { id: 'edit.redo', action: { kind: 'history', direction: 'redo' } },
  { id: 'sheet.fit', action: { kind: 'fit' }, sheetOnly: true },
  { id: 'sheet.zoomIn', action: { kind: 'zoom', factor: 1.25 }, sheetOnly: true },
  { id: 'sheet.zoomOut', action: { kind: 'zoom', factor: 0.8 }, sheetOnly: true },
  { id: 'view.sheet', action: { kind: 'view', view: 'sheet' } },
  { id: 'view.shotlist', action: { kind: 'view', view: 'shotlist' } },
  { id: 'view.timeline', action: { kind: 'view', view: 'timeline' } },
];

/** Whether a key event's target is a text field, list box or other form field. */
export function isFieldTarget(target: EventTarget | null): boolean {
  const tag = (target as { tagName?: unknown } | null)?.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
}

/** The action of a key press, or null when the editor leaves it alone. */
export function appKeyAction(event: KeyLike, ctx: KeyContext): AppKeyAction | null {
  if (ctx.fromField) {
    if (ctx.modalOpen) return null;
    if (matchesShortcut(event, 'file.saveAs')) return { kind: 'saveFromField', saveAs: true };
    if (matchesShortcut(event, 'file.save')) return { kind: 'saveFromField', saveAs: false };
    return null;
  }
  if (ctx.modalOpen) return null;
  for (const rule of appRules) {
    if (rule.sheetOnly && ctx.view !== 'sheet') continue;
    if (matchesShortcut(event, rule.id)) return rule.action;
  }
  if (ctx.view !== 'sheet') return null;
  if (matchesShortcut(event, 'sheet.play')) return { kind: 'play' };
  for (const id of toolKeyIds) {
    const index = shortcutKeyIndex(event, id);
    if (index >= 0) return { kind: 'tool', id, index };
  }
  return null;
}

/** Tool keys leave the browser's default alone; every other action takes the key. */
export function takesKey(action: AppKeyAction): boolean {
  return action.kind !== 'tool';
}
