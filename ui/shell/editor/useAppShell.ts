// What the editor root installs once it is mounted: the start-up sequence, the Hub window
// kept in line with the root's Hub mode, the host's close and second-start events, and the
// window's key listener. Handlers reach the latest root through a ref, so a key pressed
// right after a project switch acts on the new session.

import { useEffect, useRef } from 'react';
import { useStoreValue } from '../../editor/useStoreValue';
import type { ActionContext } from '../../editor/actions/action';
import { logError } from '../../host/errorLog';
import { invoke, isNativeHost, subscribe } from '../../host/host';
import { askConfirm } from '../../host/messageBoxes';
import { newestAutosave } from '../../projects/autosaveReader';
import { appKeyAction, isFieldTarget, type AppKeyAction, type KeyContext } from './appKeys';
import { answerCloseRequest } from './closeProtocol';
import { editorServices } from '../../editor/editorServices';
import { runStartupSequence } from './startup';
import { appActions } from './editorActions';
import type { EditorDialogs } from './useDialogs';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot } from './useEditorRoot';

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

/** Carries out a key action: from a text field, after the field has given up its text. */
function perform(action: AppKeyAction, ctx: ActionContext, commands: EditorCommands): void {
  if (!action.fromField) {
    appActions.perform(action.id, ctx, action.index);
    return;
  }
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  commands.commitCellEdit();
  // After the blur's own handlers, so the save sees the text just typed.
  setTimeout(() => appActions.perform(action.id, ctx, action.index), 0);
}

/**
 * Installs the start-up sequence, Hub sync, host events and keys for the root. While one of
 * the editor's dialogs or `modalShown` (a job view or another modal dialog) is up, the
 * shortcuts are off.
 */
export function useAppShell(
  root: EditorRoot,
  commands: EditorCommands,
  ctx: ActionContext,
  dialogs: EditorDialogs,
  modalShown = false,
): void {
  const latest = useRef({ root, commands, ctx, dialogs, modalShown });
  latest.current = { root, commands, ctx, dialogs, modalShown };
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
      t: (key, values) => latest.current.root.t(key, values),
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
    const keyContext = (fromField: boolean): KeyContext => {
      const { root: r, dialogs: d, modalShown: modal } = latest.current;
      const { hubMode, view } = r.editor.getState();
      return {
        fromField,
        modalOpen: hubMode !== null || d.anyOpen || modal,
        view,
        hasAction: (id) => appActions.get(id) !== undefined,
      };
    };
    const handled = new WeakSet<KeyboardEvent>();
    const onKey = (event: KeyboardEvent) => {
      if (handled.has(event)) return;
      handled.add(event);
      const { commands: c, ctx } = latest.current;
      const action = appKeyAction(event, keyContext(isFieldTarget(event.target)));
      if (!action) return;
      if (!appActions.get(action.id)?.keepsDefault) event.preventDefault();
      perform(action, ctx, c);
    };
    // The sheet's text fields keep their key presses from bubbling to the shortcuts; saving
    // from a field is the one shortcut they must still reach, so it is taken on the way down.
    const onFieldKey = (event: KeyboardEvent) => {
      if (isFieldTarget(event.target) && appKeyAction(event, keyContext(true))) onKey(event);
    };
    window.addEventListener('keydown', onFieldKey, true);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onFieldKey, true);
      window.removeEventListener('keydown', onKey);
    };
  }, []);
}
