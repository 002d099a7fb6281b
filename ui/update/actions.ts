// The update check's action.

import { operationAction, type Action } from '../editor/actions/action';

declare module '../editor/actions/action' {
  interface ActionPorts {
    /** Checks for an update now, when this build can. */
    checkUpdate?(): void;
  }
}

/** The update actions. */
export const updateActions: readonly Action[] = [
  operationAction('help.checkUpdate', 'menu.checkUpdate', (c) => c.checkUpdate),
];
