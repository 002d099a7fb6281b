// The actions that open the editor's dialogs.

import type { Action } from '../editor/actions/action';

/** The editor's dialogs an action opens. */
export type EditorDialogName = 'projectSettings' | 'preferences' | 'shortcuts' | 'terms';

declare module '../editor/actions/action' {
  interface ActionPorts {
    /** Opens one of the editor's dialogs. */
    openDialog(name: EditorDialogName): void;
  }
}

const opens = (id: string, label: string, name: EditorDialogName): Action => ({
  id,
  label,
  perform: (c) => c.openDialog(name),
});

/** The dialog actions. */
export const dialogActions: readonly Action[] = [
  opens('project.settings', 'menu.projectSettings', 'projectSettings'),
  opens('edit.preferences', 'menu.preferences', 'preferences'),
  opens('help.shortcuts', 'menu.shortcuts', 'shortcuts'),
  opens('help.terms', 'menu.terms', 'terms'),
];
