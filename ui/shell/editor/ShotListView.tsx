// The shot list view's body: the cut table over the current project, selecting and opening
// rows on the sheet, editing cut fields and moving cuts as row plans.

import { findCutAt, slotOfCut } from '../../model/records';
import { shownPage } from '../../editor/editorState';
import { useStoreValue } from '../../editor/useStoreValue';
import { ShotList } from '../../shotlist/ShotList';
import type { EditorViewProps } from './SheetView';

/** The body of the "shotlist" view. */
export function ShotListView({ root, onExportPng, commands }: EditorViewProps) {
  const { editor } = root;
  const project = useStoreValue(editor, (s) => s.project);
  const session = useStoreValue(editor, (s) => s.session);
  const page = useStoreValue(editor, shownPage);
  const selectedRow = useStoreValue(editor, (s) => s.selectedRow);
  const selected =
    selectedRow && selectedRow.pageId === page.id ? findCutAt(project, page.id, selectedRow.row) : null;
  return (
    <div className="lt-body">
      <ShotList
        project={project}
        store={session.store}
        contentOf={(pageId) => session.cache.get(pageId)}
        selectedCutId={selected?.id ?? null}
        onSelect={(cut) => {
          editor.set({ currentPageId: cut.pageId, selectedRow: { pageId: cut.pageId, row: cut.row } });
        }}
        onOpen={(cut) => {
          const slot = slotOfCut(editor.getState().project, cut);
          if (slot >= 0) editor.goToSlot(slot);
        }}
        onField={(cut, kind, text) => commands.editField(cut.pageId, cut.row, kind, text)}
        onPatch={(cut, patch) => commands.patchCut(cut.pageId, cut.row, patch)}
        onToggleSound={(on) =>
          editor.updateProject((p) => (p.showSound === on ? p : { ...p, showSound: on }))
        }
        onMove={(from, to) => void commands.moveCut(from, to)}
        onExport={onExportPng}
      />
    </div>
  );
}
