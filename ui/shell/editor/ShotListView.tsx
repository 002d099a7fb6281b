// The shot list view's body: the cut table over the current project, selecting and opening
// rows on the sheet, editing cut fields and moving cuts as row plans.

import { findCutAt, slotOfCut } from '../../model/records';
import { ShotList } from '../../shotlist/ShotList';
import type { EditorViewProps } from './SheetView';

/** The body of the "shotlist" view. */
export function ShotListView({ root, onExportPng, commands }: EditorViewProps) {
  const { project, session, page, selectedRow } = root;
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
          root.setCurrentPage(cut.pageId);
          root.setSelectedRow({ pageId: cut.pageId, row: cut.row });
        }}
        onOpen={(cut) => {
          const slot = slotOfCut(root.refs.projectRef.current, cut);
          if (slot >= 0) root.goToSlot(slot);
        }}
        onField={(cut, kind, text) => commands.editField(cut.pageId, cut.row, kind, text)}
        onPatch={(cut, patch) => commands.patchCut(cut.pageId, cut.row, patch)}
        onToggleSound={(on) => root.updateProject((p) => (p.showSound === on ? p : { ...p, showSound: on }))}
        onMove={(from, to) => void commands.moveCut(from, to)}
        onExport={onExportPng}
      />
    </div>
  );
}
