// What the editor root installs once it is mounted: the start-up sequence, the Hub window
// kept in line with the root's Hub mode, the host's close and second-start events, and the
// window's key listener. Handlers reach the latest root through a ref, so a key pressed
// right after a project switch acts on the new session.

import { useEffect, useRef } from 'react';
import { useStoreValue } from '../../editor/useStoreValue';
import { applyToolKey } from '../../sheet/toolKeys';
import { logError } from '../../host/errorLog';
import { invoke, isNativeHost, subscribe } from '../../host/host';
import { askConfirm } from '../../host/messageBoxes';
import { newestAutosave } from '../../projects/autosaveReader';
import { appKeyAction, isFieldTarget, takesKey, type AppKeyAction } from './appKeys';
import { answerCloseRequest } from './closeProtocol';
import { editorServices } from '../../editor/editorServices';
import { runStartupSequence } from './startup';
import { startNewProject, type EditorDialogs } from './useDialogs';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot, Translate } from './useEditorRoot';

/** The event of a close request of the window. */
export const confirmCloseEvent = 'app:confirm-close';
/** The event that hands over a second start's project file. */
export const secondInstanceEvent = 'app:second-instance';

/** Opens a second start's file; the Hub goes away when it opened. */
export async function openSecondStartFile(
  path: unknown,
  open: ((path: string) => Promise<boolean>) | undefined,
  dismissHub: () => void,
): Promise<void> {
  if (typeof path !== 'string' || path === '' || !open) return;
  if (await open(path).catch(() => false)) dismissHub();
}

/** Carries out a key action on the root. */
function perform(
  action: AppKeyAction,
  root: EditorRoot,
  commands: EditorCommands,
  dialogs: EditorDialogs,
): void {
  const stage = root.stageRef.current;
  const { editor } = root;
  switch (action.kind) {
    case 'saveFromField': {
      if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
      commands.commitCellEdit();
      // After the blur's own handlers, so the save sees the text just typed.
      setTimeout(() => void commands.saveCurrentProject?.(action.saveAs), 0);
      return;
    }
    case 'shortcuts':
      dialogs.setShortcutsOpen(true);
      return;
    case 'new':
      void startNewProject(root, dialogs, root.api.t);
      return;
    case 'play':
      editor.getState().session.audio.togglePlay();
      return;
    case 'open':
      void commands.openProject?.(null);
      return;
    case 'close':
      commands.closeProject().catch((error: unknown) => logError('close project', error));
      return;
    case 'quit':
      if (root.native) commands.quitApp().catch((error: unknown) => logError('quit', error));
      return;
    case 'save':
      void commands.saveCurrentProject?.(action.saveAs);
      return;
    case 'history':
      void commands.runHistory(action.direction);
      return;
    case 'fit':
      stage?.fit();
      return;
    case 'zoom':
      stage?.zoomBy(action.factor);
      return;
    case 'view':
      editor.set({ view: action.view });
      return;
    case 'tool':
      editor.getState().session.engine.tools.update((s) => applyToolKey(s, action.id, action.index) ?? s);
      return;
  }
}

/**
 * Installs the start-up sequence, Hub sync, host events and keys for the root. While one of
 * the editor's dialogs or `modalShown` (a job view or another modal dialog) is up, the
 * shortcuts are off.
 */
export function useAppShell(
  root: EditorRoot,
  commands: EditorCommands,
  t: Translate,
  dialogs: EditorDialogs,
  modalShown = false,
): void {
  const latest = useRef({ root, commands, t, dialogs, modalShown });
  latest.current = { root, commands, t, dialogs, modalShown };
  const native = isNativeHost();

  // Start-up: once per window, only inside the host.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    if (!native) return;
    const { root: r } = latest.current;
    void runStartupSequence({
      invoke,
      openProject: (path) => latest.current.commands.openProject?.(path, true) ?? Promise.resolve(false),
      // Offered only where an autosave can be opened.
      newestAutosave: latest.current.commands.openProject ? newestAutosave : undefined,
      askConfirm,
      t: (key, values) => latest.current.t(key, values),
      dismissHub: () => r.editor.set({ hubMode: null }),
    }).finally(() => r.editor.set({ startupDone: true }));
  }, [native]);

  // The Hub window follows the Hub mode once start-up is over.
  const { editor } = root;
  const hubMode = useStoreValue(editor, (s) => s.hubMode);
  const startupDone = useStoreValue(editor, (s) => s.startupDone);
  useEffect(() => {
    const hub = editorServices().hub;
    if (!native || !startupDone || !hub) return;
    if (hubMode !== null) hub.open(hubMode, () => editor.set({ hubMode: null }));
    else hub.close();
  }, [native, startupDone, hubMode, editor]);

  // The close request is answered by the session current when it arrives.
  const session = useStoreValue(editor, (s) => s.session);
  useEffect(() => {
    if (!native) return;
    return subscribe<number>(confirmCloseEvent, ({ payload }) => {
      answerCloseRequest(latest.current.commands.quitContext, payload).catch((error: unknown) =>
        logError('close request', error),
      );
    });
  }, [native, session]);

  useEffect(() => {
    if (!native) return;
    return subscribe<unknown>(secondInstanceEvent, ({ payload }) => {
      const { root: r, commands: c } = latest.current;
      void openSecondStartFile(payload, c.openProject && ((path) => c.openProject!(path)), () =>
        r.editor.set({ hubMode: null }),
      );
    });
  }, [native]);

  useEffect(() => {
    const handled = new WeakSet<KeyboardEvent>();
    const onKey = (event: KeyboardEvent) => {
      if (handled.has(event)) return;
      handled.add(event);
      const { root: r, commands: c, dialogs: d, modalShown: modal } = latest.current;
      const action = appKeyAction(event, {
        fromField: isFieldTarget(event.target),
        modalOpen: r.editor.getState().hubMode !== null || d.anyOpen || modal,
        view: r.editor.getState().view,
      });
      if (!action) return;
      if (takesKey(action)) event.preventDefault();
      perform(action, r, c, d);
    };
    // The sheet's text fields keep their key presses from bubbling to the shortcuts; saving
    // from a field is the one shortcut they must still reach, so it is taken on the way down.
    const onFieldKey = (event: KeyboardEvent) => {
      if (!isFieldTarget(event.target)) return;
      const { root: r, dialogs: d, modalShown: modal } = latest.current;
      const modalOpen = r.editor.getState().hubMode !== null || d.anyOpen || modal;
      const action = appKeyAction(event, { fromField: true, modalOpen, view: r.editor.getState().view });
      if (action?.kind === 'saveFromField') onKey(event);
    };
    window.addEventListener('keydown', onFieldKey, true);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onFieldKey, true);
      window.removeEventListener('keydown', onKey);
    };
  }, []);
}
