// The project roads the editor root calls: Save and Save As, opening, and the copy of a
// reference picture into a saved project's folder.

import { provideEditorServices } from '../editor/editorServices';
import { importAudioFile, importRefImage } from './imports';
import { openProject } from './openRoad';
import { saveCurrentProject } from './saveRoad';

/** Gives the editor root its saving, opening and import roads. */
export function installProjectRoads(): void {
  provideEditorServices({
    saveCurrentProject,
    openProject,
    importRefImage,
    importAudioFile,
  });
}
