// The editor root's state and editing session: the current project with its session, the
// view state around it, the dirty flag and its report to the host, project switches, the
// ink pass and the drawing target. Long operations read the document through the refs, so
// each step sees the newest project even before React has drawn it.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { refreshInkAndCuts, createInkRefreshTimer, type InkRefreshTimer } from '../../model/cutEdits';
import type { Project } from '../../model/records';
import type { SheetStageHandle } from '../../sheet/SheetStage';
import { dirName } from '../../projects/paths';
import { applySavedAudioPaths } from '../../projects/saveProject';
import { t as translate } from '../../i18n/language';
import { logError } from '../../host/errorLog';
import { invoke, isNativeHost } from '../../host/host';
import { askConfirm, showMessage } from '../../host/messageBoxes';
import type { EditorView } from './appKeys';
import { runBusy as runBusyWith } from './busy';
import { waitForLane } from './closeProtocol';
import { createSignatureMemo, documentDirty } from './dirty';
import {
  editorStateFor,
  untitledProject,
  withProject,
  type CellEdit,
  type EditorState,
  type HubMode,
  type RowRef,
} from './editorRootState';
import { editorServices, type EditorRootApi, type ProjectSwitch, type SaveOutcome } from './editorServices';
import { activeLayerIdOf, currentPageOf, sameJson, slotPosition } from './editorState';
import { createLeaveGuard } from './leaveGuard';
import type { EditSession } from './session';

/** A text lookup with values. */
export type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The editor root's state, refs and session operations. */
export function useEditorRoot(t: Translate) {
  const native = isNativeHost();
  const [editor, setEditor] = useState<EditorState>(() =>
    editorStateFor(untitledProject(translate('app.untitled'))),
  );
  const [editorView, setEditorView] = useState<EditorView>('sheet');
  const [hubMode, setHubMode] = useState<HubMode>(() => (native && editorServices().hub ? 'startup' : null));
  const [busyLabel, setBusyLabel] = useState<string | null>(null);
  const [rowPlanHold, setRowPlanHold] = useState(false);
  const [loadedUnsaved, setLoadedUnsaved] = useState(false);
  const [autosaveError, setAutosaveError] = useState<string | null>(null);
  const [lastAutosaveAt, setLastAutosaveAt] = useState<Date | null>(null);
  const [panelOpen, setPanelOpen] = useState(true);
  const [selectedRow, setSelectedRow] = useState<RowRef | null>(null);
  const [cellEdit, setCellEdit] = useState<CellEdit | null>(null);
  const [activeLayers, setActiveLayers] = useState<ReadonlyMap<string, string>>(() => new Map());
  const [usedSlotList, setUsedSlotList] = useState<number[]>([]);
  const [inkTick, setInkTick] = useState(0);
  const [pageReadyTick, setPageReadyTick] = useState(0);
  const [stageRotation, setStageRotation] = useState(0);
  const [startupDone, setStartupDone] = useState(false);
  const [, setRenderTick] = useState(0);

  const { project, session } = editor;
  const stateRef = useRef(editor);
  stateRef.current = editor;
  const projectRef = useRef<Project>(project);
  projectRef.current = project;
  const fileRef = useRef<string | null>(editor.file);
  fileRef.current = editor.file;
  const activeLayersRef = useRef(activeLayers);
  activeLayersRef.current = activeLayers;
  const cellEditRef = useRef(cellEdit);
  cellEditRef.current = cellEdit;
  const lastActivityAtRef = useRef(Date.now());
  const autosaveErrorRef = useRef(autosaveError);
  autosaveErrorRef.current = autosaveError;
  const rowPlanHoldRef = useRef(rowPlanHold);
  rowPlanHoldRef.current = rowPlanHold;
  /** Set by the save road while a save runs; the autosave waits for it. */
  const saveRunningRef = useRef(false);
  const stageRef = useRef<SheetStageHandle | null>(null);

  const sign = useMemo(() => createSignatureMemo(), []);
  const savedSignatureRef = useRef<string | null>(null);
  if (savedSignatureRef.current === null) savedSignatureRef.current = sign(project);

  // Redraw whenever the session's history or saved mark changes.
  const subscribeUndo = useCallback((listener: () => void) => session.undo.subscribe(listener), [session]);
  useSyncExternalStore(subscribeUndo, () => session.undo.getVersion());

  const dirty = documentDirty({
    undoDirty: session.undo.isDirty,
    loadedUnsaved,
    signature: sign(project),
    savedSignature: savedSignatureRef.current,
  });
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;

  useEffect(() => {
    if (native) invoke('set_dirty', { dirty }).catch(() => undefined);
  }, [dirty, native]);

  const confirmLeave = useMemo(() => createLeaveGuard({ isDirty: () => dirtyRef.current, askConfirm }), []);

  /** Publishes a project computed by an operation of `owner`; ignored once another session is current. */
  const commitIn = useCallback((owner: EditSession, next: Project) => {
    if (stateRef.current.session !== owner) return;
    projectRef.current = next;
    stateRef.current = withProject(stateRef.current, next);
    setEditor((prev) => (prev.session === owner ? withProject(prev, next) : prev));
  }, []);

  const updateProject = useCallback(
    (change: (prev: Project) => Project) => {
      const owner = stateRef.current.session;
      commitIn(owner, change(projectRef.current));
    },
    [commitIn],
  );

  const setCurrentPage = useCallback((pageId: string) => {
    if (stateRef.current.currentPageId === pageId) return;
    stateRef.current = { ...stateRef.current, currentPageId: pageId };
    setEditor((prev) => (prev.currentPageId === pageId ? prev : { ...prev, currentPageId: pageId }));
  }, []);

  const resetSelection = useCallback(() => {
    setSelectedRow(null);
    setCellEdit(null);
    setActiveLayers(new Map());
    activeLayersRef.current = new Map();
  }, []);

  const page = currentPageOf(project, editor.currentPageId);
  const activeLayerId = activeLayerIdOf(page, activeLayers);
  useEffect(() => {
    if (page.id !== editor.currentPageId) setCurrentPage(page.id);
  }, [page.id, editor.currentPageId, setCurrentPage]);

  const setActiveLayer = useCallback((pageId: string, layerId: string) => {
    const next = new Map(activeLayersRef.current);
    next.set(pageId, layerId);
    activeLayersRef.current = next;
    setActiveLayers(next);
  }, []);

  /** Points the drawing engine at the current canvas of the current page's active layer. */
  const refreshTarget = useCallback(async () => {
    const { session: owner, project: latest, currentPageId } = stateRef.current;
    const shown = currentPageOf(latest, currentPageId);
    const layerId = activeLayerIdOf(shown, activeLayersRef.current);
    if (!owner.store.hasLayer(shown.id, layerId)) return;
    const canvas = await owner.store.getLayerCanvas(shown.id, layerId);
    if (stateRef.current.session !== owner) return;
    owner.engine.setTarget(shown.id, layerId, canvas);
    setPageReadyTick((n) => n + 1);
  }, []);

  // The drawing target follows the current page and its active layer.
  useEffect(() => {
    const { engine, store } = session;
    if (engine.targetPageId !== page.id || engine.targetLayerId !== activeLayerId) engine.clearTarget();
    if (!store.hasLayer(page.id, activeLayerId)) return;
    let live = true;
    store.getLayerCanvas(page.id, activeLayerId).then(
      (canvas) => {
        if (!live) return;
        engine.setTarget(page.id, activeLayerId, canvas);
        setPageReadyTick((n) => n + 1);
      },
      (error: unknown) => logError('page not ready', error),
    );
    return () => {
      live = false;
    };
  }, [session, page.id, activeLayerId]);

  // The ink pass: at once when pages or cuts change, and shortly after raster changes.
  // While rows are being moved their ink is half moved: the pass waits for the move to end.
  const inkTimerRef = useRef<InkRefreshTimer | null>(null);
  const runInkPass = useCallback(
    (owner: EditSession) => {
      if (stateRef.current.session !== owner) return;
      if (owner.store.movingBands) {
        inkTimerRef.current?.notify();
        return;
      }
      refreshInkAndCuts({
        project: () => projectRef.current,
        commit: (next) => commitIn(owner, next),
        cache: owner.cache,
        tombstones: owner.tombstones,
        setUsedSlots: (slots) => {
          setUsedSlotList((prev) => (sameJson(prev, slots) ? prev : slots));
          setInkTick((n) => n + 1);
        },
      });
    },
    [commitIn],
  );
  useEffect(() => {
    const timer = createInkRefreshTimer(() => runInkPass(session));
    inkTimerRef.current = timer;
    const stop = session.store.subscribe(() => timer.notify());
    return () => {
      stop();
      timer.cancel();
      if (inkTimerRef.current === timer) inkTimerRef.current = null;
    };
  }, [session, runInkPass]);
  useEffect(() => {
    runInkPass(session);
  }, [session, project.sheet.pages, project.cuts, runInkPass]);

  /**
   * Makes another project current. Everything queued on the old session's lane finishes
   * first, so a running save or row move completes against the project it started with.
   */
  const switchProject = useCallback(
    async (next: ProjectSwitch) => {
      await waitForLane(stateRef.current.session.exclusive);
      resetSelection();
      savedSignatureRef.current = sign(next.project);
      setLoadedUnsaved(next.loadedUnsaved === true);
      if (next.opened) setAutosaveError(null);
      lastActivityAtRef.current = Date.now();
      setLastAutosaveAt(null);
      const state = editorStateFor(next.project, next.session, next.file);
      stateRef.current = state;
      projectRef.current = state.project;
      fileRef.current = state.file;
      setEditor(state);
      if (native) {
        await invoke('set_project_dir', { dir: next.file === null ? null : dirName(next.file) }).catch(
          () => undefined,
        );
      }
    },
    [native, resetSelection, sign],
  );

  /** A save's closing steps, applied only while the saving session is still current. */
  const completeSave = useCallback(
    (owner: EditSession, outcome: SaveOutcome) => {
      if (stateRef.current.session !== owner) return false;
      fileRef.current = outcome.file;
      stateRef.current = { ...stateRef.current, file: outcome.file };
      setEditor((prev) => (prev.session === owner ? { ...prev, file: outcome.file } : prev));
      savedSignatureRef.current = sign(outcome.snapshot);
      // The sound paths the save chose become the tracks' own, without an undo entry.
      if (outcome.audioTracks) commitIn(owner, applySavedAudioPaths(projectRef.current, outcome.audioTracks));
      setLoadedUnsaved(false);
      setAutosaveError(null);
      lastActivityAtRef.current = Date.now();
      owner.undo.markSaved(outcome.savePoint);
      if (native) invoke('set_project_dir', { dir: dirName(outcome.file) }).catch(() => undefined);
      return true;
    },
    [native, sign, commitIn],
  );

  const runBusy = useCallback(
    <T>(label: string, work: (progress: (fraction: number) => void) => Promise<T>) =>
      runBusyWith({ setBusyLabel, t, showMessage, refreshTarget }, label, work),
    [t, refreshTarget],
  );

  /** Makes the slot's page current and selects its row, in whichever view is shown. */
  const selectSlot = useCallback(
    (slot: number) => {
      const at = slotPosition(projectRef.current, slot);
      if (!at) return false;
      setCurrentPage(at.pageId);
      setSelectedRow(at);
      return true;
    },
    [setCurrentPage],
  );

  /** Shows the sheet with the slot's page current and its row selected. */
  const goToSlot = useCallback(
    (slot: number) => {
      if (selectSlot(slot)) setEditorView('sheet');
    },
    [selectSlot],
  );

  /** Holds editing input while a row plan is requested or running. */
  const holdForRowPlan = useCallback((hold: boolean) => {
    if (hold && document.activeElement instanceof HTMLElement) document.activeElement.blur();
    rowPlanHoldRef.current = hold;
    setRowPlanHold(hold);
  }, []);

  /** The outcome of an autosave attempt at `at`: written (error null) or failed with that text. */
  const noteAutosave = useCallback((at: number, error: string | null) => {
    lastActivityAtRef.current = at;
    autosaveErrorRef.current = error;
    setAutosaveError(error);
    if (error === null) setLastAutosaveAt(new Date(at));
  }, []);

  const api: EditorRootApi = useMemo(
    () => ({
      state: () => stateRef.current,
      documentDirty: () => dirtyRef.current,
      switchProject,
      completeSave,
      saveRunning: () => saveRunningRef.current,
      setSaveRunning: (running: boolean) => {
        saveRunningRef.current = running;
      },
      rerender: () => setRenderTick((n) => n + 1),
      showBusy: setBusyLabel,
      t,
    }),
    [switchProject, completeSave, t],
  );

  useEffect(() => {
    editorServices().attach?.(api);
  }, [api]);

  return {
    native,
    editor,
    project,
    session,
    page,
    activeLayerId,
    dirty,
    editorView,
    setEditorView,
    hubMode,
    setHubMode,
    busyLabel,
    rowPlanHold,
    holdForRowPlan,
    loadedUnsaved,
    autosaveError,
    lastAutosaveAt,
    panelOpen,
    setPanelOpen,
    selectedRow,
    setSelectedRow,
    cellEdit,
    setCellEdit,
    activeLayers,
    setActiveLayer,
    usedSlotList,
    inkTick,
    pageReadyTick,
    stageRotation,
    setStageRotation,
    startupDone,
    setStartupDone,
    rerender: () => setRenderTick((n) => n + 1),
    refs: {
      stateRef,
      projectRef,
      fileRef,
      dirtyRef,
      cellEditRef,
      lastActivityAtRef,
      autosaveErrorRef,
      rowPlanHoldRef,
      saveRunningRef,
      stageRef,
    },
    noteAutosave,
    commitIn,
    updateProject,
    setCurrentPage,
    resetSelection,
    refreshTarget,
    confirmLeave,
    switchProject,
    completeSave,
    runBusy,
    selectSlot,
    goToSlot,
    api,
  };
}

/** The editor root as the other root hooks and the layout use it. */
export type EditorRoot = ReturnType<typeof useEditorRoot>;
