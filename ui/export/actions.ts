// The export menu's actions: the PDF, PNG pictures of cuts and the MP4 animatic.

import { operationAction, type Action } from '../editor/actions/action';
import { findCutAt } from '../model/records';

declare module '../editor/actions/action' {
  interface ActionPorts {
    /** The export jobs of this build; an absent one leaves its action disabled. */
    exports: { pdf?(): void; selectedPng?(): void; allPngs?(): void; mp4?(): void };
  }
}

/** The export actions. */
export const exportActions: readonly Action[] = [
  operationAction('export.pdf', 'menu.exportPdf', (c) => c.exports.pdf),
  operationAction(
    'export.selectedPng',
    'menu.selectedCut',
    (c) => c.exports.selectedPng,
    (c) => {
      const { project, selectedRow } = c.editor.getState();
      return selectedRow !== null && findCutAt(project, selectedRow.pageId, selectedRow.row) !== null;
    },
  ),
  operationAction('export.allPngs', 'menu.allCuts', (c) => c.exports.allPngs),
  operationAction('export.mp4', 'menu.exportMp4', (c) => c.exports.mp4),
];
