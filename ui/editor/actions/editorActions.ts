// The editor's own actions: the three views, undo and redo, and the error log.

import { revealErrorLog } from '../../host/errorLog';
import type { EditorView } from '../editorState';
import type { Action } from './action';

declare module './action' {
  interface ActionPorts {
    /** Undoes or redoes one step in the session's lane. */
    history(direction: 'undo' | 'redo'): void;
  }
}

const view = (id: string, shown: EditorView): Action => ({
  id,
  label: `shortcuts.name.${id}`,
  perform: (c) => c.editor.set({ view: shown }),
});

/** The actions of the editor itself. */
export const editorActions: readonly Action[] = [
  view('view.sheet', 'sheet'),
  view('view.shotlist', 'shotlist'),
  view('view.timeline', 'timeline'),
  { id: 'edit.undo', label: 'shortcuts.name.edit.undo', perform: (c) => c.history('undo') },
  { id: 'edit.redo', label: 'shortcuts.name.edit.redo', perform: (c) => c.history('redo') },
  {
    id: 'help.errorLog',
    label: 'menu.errorLog',
    enabled: (c) => c.native,
    perform: () => void revealErrorLog().catch(() => undefined),
  },
];
