// The After Effects hand-off's actions.

import { operationAction, type Action } from '../editor/actions/action';

declare module '../editor/actions/action' {
  interface ActionPorts {
    /** The hand-off jobs of this build; an absent one leaves its action disabled. */
    afterEffects: { send?(): void; cutlist?(): void };
  }
}

/** The After Effects actions. */
export const afterEffectsActions: readonly Action[] = [
  operationAction('aftereffects.send', 'menu.sendToAE', (c) => c.afterEffects.send),
  operationAction('aftereffects.cutlist', 'menu.exportCutlist', (c) => c.afterEffects.cutlist),
];
