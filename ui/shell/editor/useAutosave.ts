// The editor's autosave wired to the root: the 20-second check inside the host, and the
// window functions the crash screen and tests call. The autosave reads the root through its
// store at every call, so it always writes the current project of the current session.

import { useEffect, useMemo, useRef } from 'react';
import { createAutosave, type AutosaveController } from '../../projects/autosaveController';
import { loadPreferences } from '../../projects/prefs';
import { dirtySignature } from '../../editor/dirty';
import type { EditSession } from '../../editor/session';
import type { EditorRoot } from './useEditorRoot';

/** Installs the autosave for the root; answers its controller. */
export function useAutosave(root: EditorRoot): AutosaveController {
  const latest = useRef(root);
  latest.current = root;

  const controller = useMemo(() => {
    // The session the autosave last read; a result arriving after a project switch belongs
    // to the old project and must not mark the new one as autosaved.
    let readFrom: EditSession | null = null;
    const current = () => latest.current.editor.getState().session;
    return createAutosave({
      getState: () => {
        const { editor } = latest.current;
        const state = editor.getState();
        const { session, project, file } = state;
        readFrom = session;
        return {
          project,
          file,
          store: session.store,
          lane: session.exclusive,
          getBytes: (id) => session.audio.getBytes(id),
          undoVersion: session.undo.getVersion(),
          dirtySignature: () => dirtySignature(editor.getState().project),
          documentDirty: editor.isDirty(state),
          saveRunning: state.saveRunning,
          rowPlanRunning: state.rowPlanHold,
          stroking: session.engine.isStroking,
          // Read at every check, so a change made in the preferences counts from the next one.
          preferences: loadPreferences(),
          lastSaveActivityAt: state.lastActivityAt,
          autosaveError: state.autosaveError,
        };
      },
      onAutosaved: (_path, at) => {
        if (readFrom !== current()) return;
        latest.current.editor.noteAutosave(at, null);
      },
      onAutosaveFailed: (text, at) => {
        if (readFrom !== current()) return;
        latest.current.editor.noteAutosave(at, text);
      },
    });
  }, []);

  const native = root.native;
  useEffect(() => {
    controller.installWindowFunctions();
    if (native) controller.start();
    return () => controller.stop();
  }, [controller, native]);
  return controller;
}
