// The editor's state outside React and the operations that change it: the current project with
// its session, project switches and saves, the selection, the ink pass and the dirty flag.
// Long operations read the state through `getState()`, so each step sees the newest project
// even before React has drawn it; components read it through `useStoreValue`.

import { logError } from '../host/errorLog';
import {
  createInkRefreshTimer,
  refreshInkAndCuts,
  refreshInkAndCutsInTurns,
  type InkPassContext,
  type InkRefreshTimer,
} from '../model/cutEdits';
import { framePacer } from '../model/pixelWorkers';
import type { Project } from '../model/records';
import { applySavedAudioPaths } from '../model/savedAudioPaths';
import { createSignatureMemo, documentDirty } from './dirty';
import type { ProjectSwitch, SaveOutcome } from './editorServices';
import {
  editorStateFor,
  sameJson,
  shownPage,
  slotPosition,
  withProject,
  type EditorStoreState,
  type HubMode,
  type RowRef,
} from './editorState';
import { waitForLane } from './serialQueue';
import type { EditSession } from './session';
import { createStore, type Store } from './store';

/** What the editor tells the host; each call's failure is the host's to ignore. */
export interface EditorHost {
  /** The document's dirty flag changed. */
  setDirty(dirty: boolean): void;
  /** The current manifest path changed (null: no file). */
  setProjectFile(file: string | null): Promise<void>;
}

/** How an editor is made. */
export interface EditorOptions {
  /** The first project, shown until another is made current. */
  project: Project;
  newSession(project: Project): EditSession;
  hubMode: HubMode;
  host: EditorHost;
  now?(): number;
}

/** The editor's state and operations. */
export interface Editor extends Store<EditorStoreState> {
  /** A new session for a project about to become current. */
  newSession(project: Project): EditSession;
  /** Whether the document differs from what was last saved. */
  isDirty(state?: EditorStoreState): boolean;
  /** Sets fields of the view state. */
  set(patch: Partial<Omit<EditorStoreState, 'project' | 'session' | 'file'>>): void;
  /** Publishes a project computed by an operation of `owner`; ignored once another session is current. */
  commitIn(owner: EditSession, next: Project): void;
  /** Changes the current project (no undo entry). */
  updateProject(change: (prev: Project) => Project): void;
  setCurrentPage(pageId: string): void;
  setActiveLayer(pageId: string, layerId: string): void;
  /** Forgets the selected row, the cell editor and the active layers. */
  resetSelection(): void;
  /** Makes the slot's page current and selects its row; false when no page holds the slot. */
  selectSlot(slot: number): boolean;
  /** Shows the sheet with the slot's page current and its row selected. */
  goToSlot(slot: number): void;
  /**
   * Makes another project current. Everything queued on the old session's lane finishes
   * first, so a running save or row move completes against the project it started with;
   * then the old session's raster store is closed: its pixels are given back, and nothing
   * is read from it or put into it any more.
   */
  switchProject(next: ProjectSwitch): Promise<void>;
  /** A save's closing steps, applied only while the saving session is still current. */
  completeSave(owner: EditSession, outcome: SaveOutcome): boolean;
  /** The outcome of an autosave attempt at `at`: written (error null) or failed with that text. */
  noteAutosave(at: number, error: string | null): void;
  /**
   * Runs the ink pass of `owner` now, whole (when it is current): for readers that need the
   * cuts in step with every stroke made so far.
   */
  runInkPass(owner: EditSession): void;
  /** Keeps the state in step with the session (undo history, ink, dirty report) until the answer is called. */
  start(): () => void;
}

/** A new editor over the options' first project in a fresh session. */
export function createEditor(options: EditorOptions): Editor {
  const now = options.now ?? (() => Date.now());
  const sign = createSignatureMemo();
  const first = options.project;
  const store = createStore<EditorStoreState>({
    ...editorStateFor(first, options.newSession(first)),
    view: 'sheet',
    hubMode: options.hubMode,
    busyLabel: null,
    rowPlanHold: false,
    loadedUnsaved: false,
    savedSignature: sign(first),
    undoVersion: 0,
    autosaveError: null,
    lastAutosaveAt: null,
    lastActivityAt: now(),
    saveRunning: false,
    pagesLoading: null,
    panelOpen: true,
    selectedRow: null,
    cellEdit: null,
    activeLayers: new Map(),
    usedSlots: [],
    inkTick: 0,
    pageReadyTick: 0,
    stageRotation: 0,
    startupDone: false,
    redrawTick: 0,
  });
  const { getState, update, subscribe } = store;
  const set: Editor['set'] = (patch) => update((s) => ({ ...s, ...patch }));

  const isDirty = (state = getState()) =>
    documentDirty({
      undoDirty: state.session.undo.isDirty,
      loadedUnsaved: state.loadedUnsaved,
      signature: sign(state.project),
      savedSignature: state.savedSignature,
    });

  const commitIn = (owner: EditSession, next: Project) =>
    update((s) => (s.session === owner ? withProject(s, next) : s));

  const setCurrentPage = (pageId: string) =>
    update((s) => (s.currentPageId === pageId ? s : { ...s, currentPageId: pageId }));

  const selectSlot = (slot: number) => {
    const at = slotPosition(getState().project, slot);
    if (!at) return false;
    update((s) => ({ ...s, currentPageId: at.pageId, selectedRow: at }));
    return true;
  };

  // The ink pass: at once when pages or cuts change, and shortly after raster changes. The
  // rows it reads again are read over the page's frames, so that a pass after a stroke or
  // after a page of an opening arrived does not hold up the pen or the page. While rows are
  // being moved their ink is half moved: the pass waits for the move to end.
  let inkTimer: InkRefreshTimer | null = null;
  // The pass reading rows, and whether it was asked for again meanwhile (a pass of a session
  // no longer current stops at its next row).
  let inkRunning: { owner: EditSession; again: boolean } | null = null;
  const inkContext = (owner: EditSession): InkPassContext => ({
    project: () => getState().project,
    commit: (next) => commitIn(owner, next),
    cache: owner.cache,
    tombstones: owner.tombstones,
    setUsedSlots: (slots) =>
      update((s) => ({
        ...s,
        usedSlots: sameJson(s.usedSlots, slots) ? s.usedSlots : slots,
        inkTick: s.inkTick + 1,
      })),
  });
  const runInkPass = (owner: EditSession) => {
    if (getState().session !== owner) return;
    if (owner.store.movingBands) {
      inkTimer?.notify();
      return;
    }
    refreshInkAndCuts(inkContext(owner));
  };
  const startInkPass = (owner: EditSession) => {
    if (getState().session !== owner) return;
    if (owner.store.movingBands) {
      inkTimer?.notify();
      return;
    }
    // A pass that is reading rows marks what changed before it ends.
    if (inkRunning?.owner === owner) {
      inkRunning.again = true;
      return;
    }
    const running = { owner, again: false };
    inkRunning = running;
    // Reading a row catches its layers' mips up with a stroke at once: while they catch up
    // over the frames the pass stops, to start again once they are done.
    const going = () =>
      getState().session === owner && !owner.store.movingBands && !owner.store.mipsCatchingUp();
    void refreshInkAndCutsInTurns(inkContext(owner), framePacer(), going)
      .then((done) => {
        if (!done && getState().session === owner) inkTimer?.notify();
      })
      .catch((error: unknown) => logError('ink pass', error))
      .finally(() => {
        if (inkRunning === running) inkRunning = null;
        if (running.again) startInkPass(owner);
      });
  };

  const start = () => {
    let session: EditSession | null = null;
    let stopSession = () => {};
    let pages: unknown = null;
    let cuts: unknown = null;
    let dirty: boolean | null = null;
    let stopped = false;
    const follow = () => {
      const state = getState();
      if (state.session !== session) {
        stopSession();
        const owner = state.session;
        session = owner;
        const timer = createInkRefreshTimer(() => startInkPass(owner));
        inkTimer = timer;
        const stopInk = owner.store.subscribe(() => timer.notify());
        const stopUndo = owner.undo.subscribe(() =>
          update((s) => ({ ...s, undoVersion: s.undoVersion + 1 })),
        );
        stopSession = () => {
          stopInk();
          stopUndo();
          timer.cancel();
          if (inkTimer === timer) inkTimer = null;
        };
      }
      // A page that is gone leaves the first page current.
      const page = shownPage(state);
      if (page.id !== state.currentPageId) setCurrentPage(page.id);
      if (state.project.sheet.pages !== pages || state.project.cuts !== cuts) {
        pages = state.project.sheet.pages;
        cuts = state.project.cuts;
        const owner = state.session;
        // After the change that caused it has reached every listener.
        queueMicrotask(() => {
          if (!stopped) startInkPass(owner);
        });
      }
      const nextDirty = isDirty(getState());
      if (nextDirty !== dirty) {
        dirty = nextDirty;
        options.host.setDirty(nextDirty);
      }
    };
    const unsubscribe = subscribe(follow);
    follow();
    return () => {
      stopped = true;
      unsubscribe();
      stopSession();
    };
  };

  return {
    ...store,
    newSession: options.newSession,
    isDirty,
    set,
    commitIn,
    updateProject: (change) => {
      const owner = getState().session;
      commitIn(owner, change(getState().project));
    },
    setCurrentPage,
    setActiveLayer: (pageId, layerId) =>
      update((s) => {
        const activeLayers = new Map(s.activeLayers);
        activeLayers.set(pageId, layerId);
        return { ...s, activeLayers };
      }),
    resetSelection: () => set({ selectedRow: null, cellEdit: null, activeLayers: new Map() }),
    selectSlot,
    goToSlot: (slot) => {
      if (selectSlot(slot)) set({ view: 'sheet' });
    },
    switchProject: async (next) => {
      await waitForLane(getState().session.exclusive);
      // The project left behind gives its pixels back now, not while the next one opens; its
      // full-size canvases go to the next project's store for its pages to wake into.
      const left = getState().session;
      if (left.store !== next.session.store) left.store.close(next.session.store);
      const at = now();
      update((s) => ({
        ...s,
        ...editorStateFor(next.project, next.session, next.file),
        selectedRow: null as RowRef | null,
        cellEdit: null,
        activeLayers: new Map(),
        savedSignature: sign(next.project),
        loadedUnsaved: next.loadedUnsaved === true,
        autosaveError: next.opened ? null : s.autosaveError,
        lastActivityAt: at,
        lastAutosaveAt: null,
        pagesLoading: null,
      }));
      await options.host.setProjectFile(next.file);
    },
    completeSave: (owner, outcome) => {
      if (getState().session !== owner) return false;
      // The sound paths the save chose become the tracks' own, without an undo entry.
      update((s) => ({
        ...s,
        project: outcome.audioTracks ? applySavedAudioPaths(s.project, outcome.audioTracks) : s.project,
        file: outcome.file,
        savedSignature: sign(outcome.snapshot),
        loadedUnsaved: false,
        autosaveError: null,
        lastActivityAt: now(),
      }));
      owner.undo.markSaved(outcome.savePoint);
      void options.host.setProjectFile(outcome.file);
      return true;
    },
    noteAutosave: (at, error) =>
      update((s) => ({
        ...s,
        lastActivityAt: at,
        autosaveError: error,
        lastAutosaveAt: error === null ? at : s.lastAutosaveAt,
      })),
    runInkPass,
    start,
  };
}
