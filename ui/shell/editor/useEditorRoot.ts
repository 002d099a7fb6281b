// The editor window's root: the editor store with every area's session parts, what it tells
// the host, the drawing target that follows the current page and layer, the busy overlay and
// the seam the project roads see. The root is made once per window; its state lives in the
// store, so every reader sees the newest project even before React has drawn it.

import { useEffect, useRef, useState, type RefObject } from 'react';
import { createEditor, type Editor } from '../../editor/editor';
import { useStoreStateApart } from '../../editor/useStoreValue';
import { editorServices, type EditorRootApi } from '../../editor/editorServices';
import { activeLayerIdOf, shownPage, untitledProject, type EditorStoreState } from '../../editor/editorState';
import type { SheetStageHandle } from '../../sheet/SheetStage';
import { dirName } from '../../projects/paths';
import { t as translate } from '../../i18n/language';
import { logError } from '../../host/errorLog';
import { invoke, isNativeHost } from '../../host/host';
import { askConfirm, showMessage } from '../../host/messageBoxes';
import { runBusy as runBusyWith } from './busy';
import { createLeaveGuard, type ConfirmLeave } from './leaveGuard';
import { createSession } from './session';

/** A text lookup with values. */
export type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The editor root as the other root hooks and the views use it. */
export interface EditorRoot {
  editor: Editor;
  /** The page runs inside the desktop host. */
  native: boolean;
  /** The UI text of a key in the language in force. */
  t: Translate;
  /** Points the drawing engine at the current canvas of the current page's active layer. */
  refreshTarget(): Promise<void>;
  /** Runs work under the busy overlay; answers its result, or null after showing its failure. */
  runBusy<T>(label: string, work: (progress: (fraction: number) => void) => Promise<T>): Promise<T | null>;
  /** The one question before the current document is abandoned. */
  confirmLeave: ConfirmLeave;
  /** Holds editing input while a row plan is requested or running. */
  holdForRowPlan(hold: boolean): void;
  stageRef: RefObject<SheetStageHandle | null>;
  /** Draws the menus again after a change held outside the state (the recent list). */
  rerender(): void;
  /** The root as the project roads see it. */
  api: EditorRootApi;
  /**
   * The latest state once the ink pass is up to date: its cuts follow every stroke made so far,
   * also one made a moment ago. What exports and hand-offs read their cuts from.
   */
  settledState(): EditorStoreState;
}

// The drawing target's identity: the session, the page and its active layer.
function targetKey(state: EditorStoreState) {
  const page = shownPage(state);
  return { session: state.session, pageId: page.id, layerId: activeLayerIdOf(page, state.activeLayers) };
}

/** The drawing engine follows the current page and its active layer; answers the unsubscribe. */
function followDrawingTarget(editor: Editor): () => void {
  let shown: ReturnType<typeof targetKey> | null = null;
  let serial = 0;
  const follow = () => {
    const next = targetKey(editor.getState());
    if (
      shown &&
      shown.session === next.session &&
      shown.pageId === next.pageId &&
      shown.layerId === next.layerId
    )
      return;
    shown = next;
    const mine = ++serial;
    const { engine, store } = next.session;
    const same = () => engine.targetPageId === next.pageId && engine.targetLayerId === next.layerId;
    if (!store.hasLayer(next.pageId, next.layerId)) {
      if (!same()) engine.clearTarget();
      return;
    }
    // At once, so that a stroke begun while the page is made live waits for it, not lost.
    if (!same())
      engine.setTarget(next.pageId, next.layerId, store.peekLayerCanvas(next.pageId, next.layerId));
    store.getLayerCanvas(next.pageId, next.layerId).then(
      (canvas) => {
        if (mine !== serial) return;
        if (same()) engine.targetLive(next.pageId, next.layerId, canvas);
        else engine.setTarget(next.pageId, next.layerId, canvas);
        editor.update((s) => ({ ...s, pageReadyTick: s.pageReadyTick + 1 }));
      },
      (error: unknown) => logError('page not ready', error),
    );
  };
  const stop = editor.subscribe(follow);
  follow();
  return () => {
    serial += 1;
    stop();
  };
}

/** A new root; `latestT` answers the text lookup in force. */
export function createEditorRoot(latestT: () => Translate): EditorRoot {
  const native = isNativeHost();
  const t: Translate = (key, values) => latestT()(key, values);
  const editor = createEditor({
    project: untitledProject(translate('app.untitled')),
    newSession: createSession,
    hubMode: native && editorServices().hub ? 'startup' : null,
    host: {
      setDirty: (dirty) => {
        if (native) invoke('set_dirty', { dirty }).catch(() => undefined);
      },
      setProjectFile: async (file) => {
        if (native)
          await invoke('set_project_dir', { dir: file === null ? null : dirName(file) }).catch(
            () => undefined,
          );
      },
    },
  });

  const refreshTarget = async () => {
    const state = editor.getState();
    const { session: owner } = state;
    const shown = shownPage(state);
    const layerId = activeLayerIdOf(shown, state.activeLayers);
    if (!owner.store.hasLayer(shown.id, layerId)) return;
    const canvas = await owner.store.getLayerCanvas(shown.id, layerId);
    if (editor.getState().session !== owner) return;
    owner.engine.setTarget(shown.id, layerId, canvas);
    editor.update((s) => ({ ...s, pageReadyTick: s.pageReadyTick + 1 }));
  };
  const showBusy = (label: string | null) => editor.set({ busyLabel: label });
  const rerender = () => editor.update((s) => ({ ...s, redrawTick: s.redrawTick + 1 }));

  return {
    editor,
    native,
    t,
    refreshTarget,
    runBusy: (label, work) =>
      runBusyWith({ setBusyLabel: showBusy, t, showMessage, refreshTarget }, label, work),
    confirmLeave: createLeaveGuard({ isDirty: () => editor.isDirty(), askConfirm }),
    holdForRowPlan: (hold) => {
      if (hold && document.activeElement instanceof HTMLElement) document.activeElement.blur();
      editor.set({ rowPlanHold: hold });
    },
    stageRef: { current: null },
    rerender,
    settledState: () => {
      editor.runInkPass(editor.getState().session);
      return editor.getState();
    },
    api: {
      state: () => editor.getState(),
      newSession: editor.newSession,
      documentDirty: () => editor.isDirty(),
      switchProject: editor.switchProject,
      completeSave: editor.completeSave,
      settleInk: editor.runInkPass,
      saveRunning: () => editor.getState().saveRunning,
      setSaveRunning: (running) => editor.set({ saveRunning: running }),
      rerender,
      showBusy,
      showLoading: (session, loading) => {
        if (editor.getState().session === session) editor.set({ pagesLoading: loading });
      },
      t,
    },
  };
}

/** The editor root of this window, made once; its store follows the session while mounted. */
export function useEditorRoot(t: Translate): EditorRoot {
  const latestT = useRef(t);
  latestT.current = t;
  const [root] = useState(() => createEditorRoot(() => latestT.current));
  useEffect(() => {
    const stopEditor = root.editor.start();
    const stopTarget = followDrawingTarget(root.editor);
    editorServices().attach?.(root.api);
    return () => {
      stopTarget();
      stopEditor();
    };
  }, [root]);
  return root;
}

// Fields the editor changes while the user works or pages load (the count of pages in, the
// ink pass's tick) and that only their own components draw: a change of them alone does not
// draw the menus and the views again.
const drawnApart = ['pagesLoading', 'inkTick'] as const;

/** The editor's state for the window's root: whole, but not drawn again for the fields drawn apart. */
export function useShellState(editor: Editor): EditorStoreState {
  return useStoreStateApart(editor, drawnApart);
}
