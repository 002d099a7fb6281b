// The project roads the editor root calls: Save and Save As, opening, and the copy of a
// reference picture into a saved project's folder.

import { slotOfCut } from '../model/records';
import { closeAuxWindow, openAuxWindow } from '../shell/auxWindows';
import { provideEditorServices, type EditorRootApi } from '../editor/editorServices';
import { logError } from '../host/errorLog';
import { isNativeHost } from '../host/host';
import { importAudioFile, importRefImage } from './imports';
import { layerDigests, type LayerDigest } from './layerReadBack';
import { openProject } from './openRoad';
import { saveCurrentProject } from './saveRoad';

declare global {
  // The layer read-back end-to-end tests compare before a save and after the reopen.
  var __tsplLayerDigests: (() => Promise<Record<string, LayerDigest>>) | undefined;
  // The slot of every cut record, in cut order, which end-to-end tests compare with the views.
  var __tsplCutSlots: (() => number[]) | undefined;
  // Whether every layer of page `index` has its full-size canvas (benchmarks: page is sharp).
  var __tsplPageLive: ((index: number) => boolean) | undefined;
}

/** Gives the editor root its saving, opening and import roads. */
export function installProjectRoads(): void {
  let seen: EditorRootApi | null = null;
  const remember = (root: EditorRootApi) => {
    seen = root;
    return root;
  };
  globalThis.__tsplLayerDigests = async () => {
    if (seen === null) return {};
    const { project, session } = seen.state();
    return layerDigests(project, session.store);
  };
  globalThis.__tsplCutSlots = () => {
    if (seen === null) return [];
    const { project } = seen.state();
    return project.cuts.map((cut) => slotOfCut(project, cut));
  };
  globalThis.__tsplPageLive = (index) => {
    if (seen === null) return false;
    const { project, session } = seen.state();
    const page = project.sheet.pages[index];
    return !!page && page.layers.every((layer) => session.store.peekLayerCanvas(page.id, layer.id) !== null);
  };
  provideEditorServices({
    attach: remember,
    saveCurrentProject: (root, saveAs) => saveCurrentProject(remember(root), saveAs),
    openProject: (root, path) => openProject(remember(root), path),
    importRefImage,
    importAudioFile,
    // The Hub exists only beside the host's main window.
    hub: isNativeHost()
      ? {
          open: (mode, onClosed) => {
            openAuxWindow('hub', { mode }, onClosed).catch((error: unknown) => logError('hub', error));
          },
          close: () => void closeAuxWindow('hub'),
        }
      : undefined,
  });
}
