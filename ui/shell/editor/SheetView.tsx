// The sheet view's body: tool bar, the stage column and the side panel, each handed the
// root's state and the commands or actions it calls.

import type { ActionContext } from '../../editor/actions/action';
import { activeLayerIdOf, shownPage } from '../../editor/editorState';
import { useStoreValue } from '../../editor/useStoreValue';
import { cutNumbers, findCutAt, type Cut } from '../../model/records';
import { SheetStage } from '../../sheet/SheetStage';
import { PageStrip } from '../../sheet/panels/PageStrip';
import { ShapeOptions } from '../../sheet/panels/ShapeOptions';
import { SidePanel, type RowOps } from '../../sheet/panels/SidePanel';
import { ToolBar } from '../../sheet/panels/ToolBar';
import { appActions } from './editorActions';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot } from './useEditorRoot';

/** The row operations of the side panel: the sheet's row actions, looked up by id. */
export function sideRowOps(ctx: ActionContext): RowOps {
  const on = (id: string) => appActions.enabled(id, ctx);
  const run = (id: string) => () => void appActions.perform(id, ctx);
  return {
    canUp: on('sheet.rowUp'),
    canDown: on('sheet.rowDown'),
    isEmpty: on('sheet.removeEmptyRow'),
    onMove: (d) => run(d < 0 ? 'sheet.rowUp' : 'sheet.rowDown')(),
    onInsertEmpty: run('sheet.insertEmptyRow'),
    onRemoveEmpty: run('sheet.removeEmptyRow'),
  };
}

/** What a view's body is drawn from; `onExportPng` starts the PNG export of a cut. */
export interface EditorViewProps {
  root: EditorRoot;
  commands: EditorCommands;
  onExportPng?: (cut: Cut, cutNo: number) => void;
}

/** The body of the "sheet" view. */
export function SheetView({ root, commands, actions }: EditorViewProps & { actions: ActionContext }) {
  const { editor } = root;
  const project = useStoreValue(editor, (s) => s.project);
  const session = useStoreValue(editor, (s) => s.session);
  const page = useStoreValue(editor, shownPage);
  const selectedRow = useStoreValue(editor, (s) => s.selectedRow);
  const cellEdit = useStoreValue(editor, (s) => s.cellEdit);
  const stageRotation = useStoreValue(editor, (s) => s.stageRotation);
  const usedSlots = useStoreValue(editor, (s) => s.usedSlots);
  const pageReadyTick = useStoreValue(editor, (s) => s.pageReadyTick);
  const panelOpen = useStoreValue(editor, (s) => s.panelOpen);
  const activeLayers = useStoreValue(editor, (s) => s.activeLayers);
  const { engine, store } = session;
  const tools = useStoreValue(engine.tools, (s) => s);
  const stage = () => root.stageRef.current;
  const row = selectedRow && selectedRow.pageId === page.id ? selectedRow.row : null;
  const cut = row === null ? null : findCutAt(project, page.id, row);
  const content = row === null ? null : (session.cache.get(page.id)?.[row] ?? null);
  const editing = cellEdit && cellEdit.pageId === page.id ? cellEdit : null;
  const onSample = (x: number, y: number) => stage()?.sampleColor(x, y) ?? null;

  return (
    <div className="lt-body">
      <ToolBar
        tools={engine.tools}
        rotationDeg={stageRotation}
        onResetRotation={() => stage()?.setRotation(0)}
        onFit={() => stage()?.fit()}
        onSample={onSample}
      />
      <div className="lt-stagecol">
        {tools.tool === 'shape' && (
          <div className="lt-stageopts">
            <ShapeOptions tools={engine.tools} onSample={onSample} />
          </div>
        )}
        <SheetStage
          ref={root.stageRef}
          store={store}
          engine={engine}
          project={project}
          page={page}
          pageReadyTick={pageReadyTick}
          tool={tools.tool}
          eraserSize={tools.eraserSize}
          zoomDir={tools.zoomDir}
          onRotationChange={(deg) => editor.set({ stageRotation: deg })}
          selectedRow={row}
          onRowPointer={(r) => editor.set({ selectedRow: { pageId: page.id, row: r } })}
          onFieldClick={(r, kind) => commands.openCellEditor(page.id, r, kind)}
          editing={editing && { row: editing.row, kind: editing.kind, text: editing.text }}
          onEditChange={(text) => {
            const open = editor.getState().cellEdit;
            if (open) editor.set({ cellEdit: { ...open, text } });
          }}
          onEditCommit={commands.commitCellEdit}
          onEditCancel={() => editor.set({ cellEdit: null })}
          onRowDrop={(from, to, mode) => void commands.rows.dropRowOnPage(page.index, from, to, mode)}
          onImageDrop={(r, dataUrl, name) => {
            editor.set({ selectedRow: { pageId: page.id, row: r } });
            void commands.setRefImage(page.id, r, dataUrl, name);
          }}
        />
      </div>
      <SidePanel
        open={panelOpen}
        onToggle={() => editor.update((s) => ({ ...s, panelOpen: !s.panelOpen }))}
        page={page}
        row={row}
        cut={cut}
        cutNo={cut ? cutNumbers(project).get(cut.id) : undefined}
        onExportPng={
          cut && appActions.enabled('export.selectedPng', actions)
            ? () => void appActions.perform('export.selectedPng', actions)
            : undefined
        }
        content={content}
        fps={project.fps}
        onField={(kind, text) => {
          if (row !== null) commands.editField(page.id, row, kind, text);
        }}
        onPatch={(patch) => {
          if (row !== null) commands.patchCut(page.id, row, patch);
        }}
        onLoadRefImage={(dataUrl, name) => {
          if (row !== null) void commands.setRefImage(page.id, row, dataUrl, name);
        }}
        activeLayerId={activeLayerIdOf(page, activeLayers)}
        onSelectLayer={(id) => editor.setActiveLayer(page.id, id)}
        onAddLayer={commands.addLayer}
        onDeleteLayer={commands.deleteLayer}
        onMoveLayer={commands.moveLayer}
        onToggleVisible={(id) => {
          const layer = page.layers.find((l) => l.id === id);
          if (layer) commands.setLayerProps(id, { visible: !layer.visible });
        }}
        onOpacity={(id, value) => commands.setLayerProps(id, { opacity: value })}
        onRenameLayer={(id, name) => commands.setLayerProps(id, { name })}
        pages={
          <PageStrip
            store={store}
            project={project}
            currentPageId={page.id}
            usedCount={usedSlots.length}
            onSelect={(id) => {
              editor.set({ cellEdit: null });
              editor.setCurrentPage(id);
            }}
            onAdd={commands.addPage}
            onDelete={commands.deletePage}
          />
        }
        rowOps={row === null ? undefined : sideRowOps(actions)}
      />
    </div>
  );
}
