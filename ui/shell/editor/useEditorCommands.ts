// The editing commands of the root, bound to the current session: cut cells, layers, pages,
// row moves, cuts from markers, undo and redo, and the project switches of the menus. The
// model functions do the work; this file only gives them the editor's state and boxes.

import { useMemo } from 'react';
import { untitledProject } from '../../editor/editorState';
import { useStoreValue } from '../../editor/useStoreValue';
import {
  editCutField,
  patchCut,
  setRefImage,
  type CutEditContext,
  type CutPatch,
} from '../../model/cutEdits';
import { cellText } from '../../model/durations';
import type { CellKind } from '../../model/geometry';
import {
  addLayerToPage,
  deleteLayerFromPage,
  moveLayerOnPage,
  setLayerProps,
  updatePageLayers,
  type LayerCommandContext,
} from '../../model/layerOps';
import { runCutsFromMarkers } from '../../model/markerCutsRun';
import { addPageAtEnd, deleteSheetPage, type PageCommandContext } from '../../model/pageOps';
import { prepareRefImage } from '../../model/refImage';
import { findCutAt, slotOfCut, type Project } from '../../model/records';
import { planInsertEmpty, planMoveInsert, planRemoveEmpty } from '../../model/rowPlan';
import { createRowPlanRunner } from '../../model/rowPlanRun';
import { addAudioFiles, refImportInLane } from '../../projects/importRoad';
import { dirName } from '../../projects/paths';
import { logError } from '../../host/errorLog';
import { invoke } from '../../host/host';
import { askConfirm, showMessage } from '../../host/messageBoxes';
import { quitApp as quitWith, type QuitContext } from './closeProtocol';
import { editorServices } from '../../editor/editorServices';
import { runHistory as runHistoryWith } from './history';
import type { EditorRoot } from './useEditorRoot';

/** The root's commands for the current session. */
export function useEditorCommands(root: EditorRoot) {
  const { native, editor, t } = root;
  const session = useStoreValue(editor, (s) => s.session);

  return useMemo(() => {
    const commit = (next: Project) => editor.commitIn(session, next);
    const pagesLoading = () => session.store.expectedPageCount() > 0;
    const state = () => editor.getState();
    const project = () => state().project;
    const currentPageId = () => state().currentPageId;
    const cutCtx: CutEditContext = { project, commit, tombstones: session.tombstones, undo: session.undo };
    const layerCtx: LayerCommandContext = {
      project,
      commit,
      store: session.store,
      undo: session.undo,
      t,
      askConfirm,
      currentPageId,
      setActiveLayer: editor.setActiveLayer,
    };
    const pageCtx: PageCommandContext = {
      project,
      commit,
      store: session.store,
      tombstones: session.tombstones,
      undo: session.undo,
      lane: session.exclusive,
      t,
      askConfirm,
      currentPageId,
      setCurrentPage: editor.setCurrentPage,
      clearSelection: () => editor.set({ selectedRow: null, cellEdit: null }),
    };
    const rows = createRowPlanRunner({
      project,
      commit,
      store: session.store,
      tombstones: session.tombstones,
      undo: session.undo,
      lane: session.exclusive,
      closeCellEditor: () => editor.set({ cellEdit: null }),
      focusSlot: (slot) => void editor.selectSlot(slot),
      refreshTarget: root.refreshTarget,
      setBusy: root.holdForRowPlan,
      logError,
      t,
      showMessage,
      pagesLoading,
    });
    const quitCtx: QuitContext = {
      confirmLeave: root.confirmLeave,
      lane: (operation) => state().session.exclusive(operation),
      invoke,
      t,
    };
    const services = editorServices();

    const unreadableDuration = () => void showMessage(t('app.durationFormat')).catch(() => undefined);

    const editField = (pageId: string, row: number, kind: string, text: string) =>
      editCutField(cutCtx, pageId, row, kind as CellKind, text, unreadableDuration);

    const openProject = async (path: string | null, skipConfirm = false): Promise<boolean> => {
      const open = services.openProject;
      if (!open) return false;
      if (!skipConfirm && editor.isDirty() && !(await askConfirm(t('app.confirmOpenOther')))) return false;
      return open(root.api, path);
    };

    const saveCurrentProject = async (saveAs: boolean): Promise<string | null> => {
      const save = services.saveCurrentProject;
      return save ? save(root.api, saveAs) : null;
    };

    return {
      editField,
      patchCut: (pageId: string, row: number, patch: CutPatch) => patchCut(cutCtx, pageId, row, patch),
      setRefImage: (pageId: string, row: number, dataUrl: string, name: string) =>
        setRefImage(
          {
            ...cutCtx,
            prepareRefImage,
            logError,
            showRefUnsupported: () => showMessage(t('app.refUnsupported'), true).catch(() => undefined),
            projectFolder: () => {
              const file = state().file;
              return file === null ? null : dirName(file);
            },
            importRefImage: refImportInLane(session.exclusive, services.importRefImage),
            stillOpen: () => state().session === session,
          },
          pageId,
          row,
          dataUrl,
          name,
        ),
      /** File > Import > Audio and files dropped on the timeline. */
      addAudioFiles: (files: readonly File[]) =>
        addAudioFiles(
          {
            engine: session.audio,
            project,
            file: () => state().file,
            commit,
            lane: session.exclusive,
            importAudio: services.importAudioFile,
            showLoadFailed: (error) => showMessage(t('app.audioLoadFailed', { error }), true),
            logError,
            showTimeline: () => editor.set({ view: 'timeline' }),
            isCurrent: () => state().session === session,
          },
          files,
        ).catch((error: unknown) => logError('import audio', error)),
      openCellEditor: (pageId: string, row: number, kind: string) => {
        const latest = project();
        const cut = findCutAt(latest, pageId, row);
        editor.set({
          selectedRow: { pageId, row },
          cellEdit: { pageId, row, kind, text: cellText(cut, kind as CellKind, latest.fps) },
        });
      },
      /** Applies the open cell editor's text and closes it. */
      commitCellEdit: () => {
        const open = state().cellEdit;
        if (!open) return;
        editor.set({ cellEdit: null });
        editField(open.pageId, open.row, open.kind, open.text);
      },
      addLayer: () => void addLayerToPage(layerCtx).catch((error: unknown) => logError('add layer', error)),
      deleteLayer: (id: string) =>
        void deleteLayerFromPage(layerCtx, id).catch((error: unknown) => logError('delete layer', error)),
      moveLayer: (id: string, step: number) => moveLayerOnPage(layerCtx, id, step),
      setLayerProps: (id: string, props: Parameters<typeof setLayerProps>[2]) =>
        updatePageLayers(layerCtx, currentPageId(), (layers) => setLayerProps(layers, id, props)),
      addPage: () => addPageAtEnd(pageCtx),
      deletePage: (pageId: string) =>
        void deleteSheetPage(pageCtx, pageId).catch(async (error: unknown) => {
          logError('delete page', error);
          await showMessage(t('app.jobFailed', { label: 'delete page', error: String(error) }), true).catch(
            () => undefined,
          );
        }),
      rows,
      moveRow: (from: number, to: number) => rows.runRowPlan(planMoveInsert(from, to), 'move row', to),
      insertEmptyRow: (slot: number, lastUsed: number) =>
        lastUsed >= slot
          ? rows.runRowPlan(
              planInsertEmpty(slot, lastUsed, project().sheet.pages.length),
              'insert empty row',
              slot,
            )
          : Promise.resolve(false),
      removeEmptyRow: (slot: number, lastUsed: number) =>
        rows.runRowPlan(planRemoveEmpty(slot, lastUsed), 'remove empty row', slot),
      /** Moves the cut at position `from` of the cut list to the slot of the cut at `to`. */
      moveCut: (from: number, to: number) => {
        const latest = project();
        const cuts = latest.cuts;
        if (!cuts[from] || !cuts[to]) return Promise.resolve(false);
        const a = slotOfCut(latest, cuts[from]);
        const b = slotOfCut(latest, cuts[to]);
        if (a < 0 || b < 0) return Promise.resolve(false);
        return rows.runRowPlan(planMoveInsert(a, b), 'move row', b);
      },
      runCutsFromMarkers: () =>
        pagesLoading()
          ? showMessage(t('app.pagesStillLoading')).then(
              () => null,
              () => null,
            )
          : runCutsFromMarkers({
              project,
              commit,
              store: session.store,
              tombstones: session.tombstones,
              undo: session.undo,
              ink: session.cache,
              lane: session.exclusive,
              runBusy: (label, work) => root.runBusy(label, () => work()),
              t,
              askConfirm,
              showMessage,
            }).catch((error: unknown) => {
              logError('cuts from markers', error);
              return null;
            }),
      runHistory: (direction: 'undo' | 'redo') =>
        runHistoryWith(
          {
            undo: session.undo,
            lane: session.exclusive,
            refreshTarget: root.refreshTarget,
            logError,
            t,
            showMessage,
            showBusy: root.api.showBusy,
          },
          direction,
        ),
      openProject: services.openProject ? openProject : undefined,
      saveCurrentProject: services.saveCurrentProject ? saveCurrentProject : undefined,
      /** Exit and Ctrl+Q. */
      quitApp: () => quitWith(quitCtx),
      quitContext: quitCtx,
      /** Close Project: asks when dirty, then an untitled project in a fresh session. */
      closeProject: async () => {
        if (!native) return;
        if (editor.isDirty() && !(await askConfirm(t('app.confirmClose')))) return;
        const fresh = untitledProject(t('app.untitled'));
        await editor.switchProject({ project: fresh, session: editor.newSession(fresh), file: null });
        editor.set({ hubMode: services.hub ? 'startup' : null });
      },
    };
    // The commands are rebuilt for every session; the store carries the rest.
  }, [session, native, editor, root, t]);
}

/** The root's commands. */
export type EditorCommands = ReturnType<typeof useEditorCommands>;
