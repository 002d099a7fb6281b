// What one key press asks of the editor as a whole: the application shortcuts first, then (in
// the sheet view only) the sheet's, each the id of an action. The decision is a plain value so
// the order of matching can be read and tested without a page.

import type { EditorView } from '../../editor/editorState';
import { shortcutKeyIndex, shortcutTable, type KeyLike } from '../../editor/shortcuts';

/** The action a key press asks for, with the position of the matched key combination. */
export interface AppKeyAction {
  id: string;
  index: number;
  /** The key came from a text field: only saving is taken there. */
  fromField?: true;
}

/** Where the key press happened. */
export interface KeyContext {
  /** The target is an INPUT, TEXTAREA or SELECT element. */
  fromField: boolean;
  /** The Hub, a dialog or the job view is open. */
  modalOpen: boolean;
  view: EditorView;
  /** Whether an action of that id exists; a shortcut without one is left alone. */
  hasAction(id: string): boolean;
}

// The timeline's own keys are handled by the timeline view.
const appIds = shortcutTable.filter((row) => row.scope === 'app').map((row) => row.id);
const sheetIds = shortcutTable.filter((row) => row.scope === 'sheet').map((row) => row.id);
const fieldIds = ['file.saveAs', 'file.save'];

/** Whether a key event's target is a text field, list box or other form field. */
export function isFieldTarget(target: EventTarget | null): boolean {
  const tag = (target as { tagName?: unknown } | null)?.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
}

function firstMatch(event: KeyLike, ids: readonly string[], ctx: KeyContext): AppKeyAction | null {
  for (const id of ids) {
    if (!ctx.hasAction(id)) continue;
    const index = shortcutKeyIndex(event, id);
    if (index >= 0) return { id, index };
  }
  return null;
}

/** The action of a key press, or null when the editor leaves it alone. */
export function appKeyAction(event: KeyLike, ctx: KeyContext): AppKeyAction | null {
  if (ctx.modalOpen) return null;
  if (ctx.fromField) {
    const save = firstMatch(event, fieldIds, ctx);
    return save && { ...save, fromField: true };
  }
  return firstMatch(event, appIds, ctx) ?? (ctx.view === 'sheet' ? firstMatch(event, sheetIds, ctx) : null);
}
