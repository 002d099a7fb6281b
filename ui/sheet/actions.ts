// The sheet's actions: fitting and zooming the stage, the tool keys and the side panel's row moves.

import type { Action, ActionContext } from '../editor/actions/action';
import { shownPage } from '../editor/editorState';
import { findCutAt, rowsPerPage } from '../model/records';
import { isRowEmpty, lastUsedSlot } from '../model/rowPlan';
import type { SheetStageHandle } from './SheetStage';
import { applyToolKey, toolKeyIds } from './toolKeys';

declare module '../editor/actions/action' {
  interface ActionPorts {
    /** The sheet's stage while it is shown. */
    stage(): SheetStageHandle | null;
    /** Row plans on the sheet's slots; `lastUsed` is the last slot holding ink or a cut. */
    rows: {
      move(from: number, to: number): void;
      insertEmpty(slot: number, lastUsed: number): void;
      removeEmpty(slot: number, lastUsed: number): void;
    };
  }
}

/** The selected row of the page shown as a slot, with what the row plans need; null without one. */
function selectedSlot(c: ActionContext) {
  const state = c.editor.getState();
  const { project, session, selectedRow } = state;
  const page = shownPage(state);
  if (!selectedRow || selectedRow.pageId !== page.id) return null;
  const row = selectedRow.row;
  const content = session.cache.get(page.id)?.[row] ?? null;
  return {
    slot: page.index * rowsPerPage + row,
    slotCount: project.sheet.pages.length * rowsPerPage,
    lastUsed: lastUsedSlot(project, state.usedSlots, (id) => session.cache.get(id)),
    empty: isRowEmpty(content, findCutAt(project, page.id, row)),
  };
}

const rowAction = (
  id: string,
  label: string,
  enabled: (at: NonNullable<ReturnType<typeof selectedSlot>>) => boolean,
  perform: (c: ActionContext, at: NonNullable<ReturnType<typeof selectedSlot>>) => void,
): Action => ({
  id,
  label,
  enabled: (c) => {
    const at = selectedSlot(c);
    return at !== null && enabled(at);
  },
  perform: (c) => {
    const at = selectedSlot(c);
    if (at) perform(c, at);
  },
});

const zoom = (id: string, factor: number): Action => ({
  id,
  label: `shortcuts.name.${id}`,
  perform: (c) => c.stage()?.zoomBy(factor),
});

/** The sheet's actions. */
export const sheetActions: readonly Action[] = [
  { id: 'sheet.fit', label: 'shortcuts.name.sheet.fit', perform: (c) => c.stage()?.fit() },
  zoom('sheet.zoomIn', 1.25),
  zoom('sheet.zoomOut', 0.8),
  rowAction(
    'sheet.rowUp',
    'sheet.panel.moveUp',
    (at) => at.slot > 0,
    (c, at) => c.rows.move(at.slot, at.slot - 1),
  ),
  rowAction(
    'sheet.rowDown',
    'sheet.panel.moveDown',
    (at) => at.slot < at.slotCount - 1,
    (c, at) => c.rows.move(at.slot, at.slot + 1),
  ),
  rowAction(
    'sheet.insertEmptyRow',
    'sheet.panel.insertEmpty',
    () => true,
    (c, at) => c.rows.insertEmpty(at.slot, at.lastUsed),
  ),
  rowAction(
    'sheet.removeEmptyRow',
    'sheet.panel.removeEmpty',
    (at) => at.empty,
    (c, at) => c.rows.removeEmpty(at.slot, at.lastUsed),
  ),
  ...toolKeyIds.map((id): Action => ({
    id,
    label: `shortcuts.name.${id}`,
    keepsDefault: true,
    perform: (c, keyIndex) =>
      c.editor.getState().session.engine.tools.update((s) => applyToolKey(s, id, keyIndex) ?? s),
  })),
];
