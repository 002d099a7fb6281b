// What window "main" does for the Hub: open a project, create one, answer a liveness ping and
// quit. Each request runs like the editor's own menu command, questions included.

import { useEffect, useRef } from 'react';
import { createProjectFromHub, readHubCreate } from '../../projects/createFromHub';
import { serveMain } from '../auxWindows';
import { invoke } from '../../host/host';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot } from './useEditorRoot';

/** The actions the Hub may ask of window "main", given the latest root and commands. */
export function hubActions(latest: () => { root: EditorRoot; commands: EditorCommands }) {
  const opened = (done: boolean) => {
    if (done) latest().root.editor.set({ hubMode: null });
    return done;
  };
  return {
    open: async (args: unknown) => {
      const file = (args as { file?: unknown } | null)?.file;
      const open = latest().commands.openProject;
      if (typeof file !== 'string' || file === '' || !open) return false;
      return opened(await open(file));
    },
    openOther: async () => {
      const open = latest().commands.openProject;
      return open ? opened(await open(null)) : false;
    },
    create: async (args: unknown) => {
      const request = readHubCreate(args);
      if (request === null) return false;
      const { root } = latest();
      const done = await createProjectFromHub(
        { root: root.api, dirty: () => root.editor.isDirty(), newSession: root.editor.newSession },
        request,
      );
      return opened(done);
    },
    ping: () => true,
    quit: async () => {
      const { root } = latest();
      if (!(await root.confirmLeave(root.api.t('app.confirmQuit')))) return false;
      await invoke('quit_app').catch(() => undefined);
      return true;
    },
  };
}

/** Serves the Hub's requests while the editor is mounted (inside the host only). */
export function useHubActions(root: EditorRoot, commands: EditorCommands): void {
  const latest = useRef({ root, commands });
  latest.current = { root, commands };
  const native = root.native;
  useEffect(() => {
    if (!native) return;
    return serveMain(hubActions(() => latest.current));
  }, [native]);
}
