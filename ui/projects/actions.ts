// The project file's actions: new, open, close, save, package, import and quit.

import { operationAction, type Action } from '../editor/actions/action';
import { shownPage } from '../editor/editorState';
import { invoke } from '../host/host';

declare module '../editor/actions/action' {
  interface ActionPorts {
    /** The project roads of this build; an absent one leaves its action disabled. */
    projectFile: {
      newProject(): void;
      open?(path: string | null): Promise<unknown>;
      save?(saveAs: boolean): Promise<unknown>;
      close(): Promise<unknown>;
      quit(): Promise<unknown>;
      package?(): void;
      importAudio?(): void;
      importRef?(): void;
    };
  }
}

/** The project file's actions. */
export const projectActions: readonly Action[] = [
  { id: 'file.new', label: 'menu.newProject', perform: (c) => c.projectFile.newProject() },
  operationAction('file.open', 'menu.open', ({ projectFile: { open } }) => open && (() => open(null))),
  {
    id: 'file.close',
    label: 'menu.close',
    enabled: (c) => c.native,
    perform: (c) => void c.projectFile.close(),
  },
  {
    id: 'file.showProjectFolder',
    label: 'menu.showProjectFolder',
    enabled: (c) => c.editor.getState().file !== null,
    perform: (c) => {
      const file = c.editor.getState().file;
      if (file !== null) invoke('reveal_path', { path: file }).catch(() => undefined);
    },
  },
  operationAction('file.save', 'menu.save', ({ projectFile: { save } }) => save && (() => save(false))),
  operationAction('file.saveAs', 'menu.saveAs', ({ projectFile: { save } }) => save && (() => save(true))),
  operationAction(
    'file.package',
    'menu.package',
    (c) => c.projectFile.package,
    (c) => c.native,
  ),
  operationAction('file.importAudio', 'menu.importAudio', (c) => c.projectFile.importAudio),
  operationAction(
    'file.importRef',
    'menu.importRef',
    (c) => c.projectFile.importRef,
    (c) => {
      const state = c.editor.getState();
      return state.selectedRow?.pageId === shownPage(state).id;
    },
  ),
  {
    id: 'file.quit',
    label: 'menu.quit',
    enabled: (c) => c.native,
    perform: (c) => void c.projectFile.quit(),
  },
];
