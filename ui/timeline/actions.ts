// The timeline's actions reached from the sheet and the menus: playback and cuts from markers.

import type { Action } from '../editor/actions/action';

declare module '../editor/actions/action' {
  interface ActionPorts {
    /** Makes cuts from the timeline's markers. */
    cutsFromMarkers(): void;
  }
}

/** The timeline's actions. */
export const timelineActions: readonly Action[] = [
  {
    id: 'sheet.play',
    label: 'shortcuts.name.sheet.play',
    perform: (c) => c.editor.getState().session.audio.togglePlay(),
  },
  { id: 'project.cutsFromMarkers', label: 'menu.generateFromMarkers', perform: (c) => c.cutsFromMarkers() },
];
