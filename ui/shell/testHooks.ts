// What end-to-end tests and benchmarks read of the editor through the page's globals. Only a
// test build of the host installs them: a release page has none of them.

import { provideEditorServices, type EditorRootApi } from '../editor/editorServices';
import { testHooksEnabled } from '../host/host';
import { context2d } from '../model/canvas';
import { layerDigests, type LayerDigest } from '../model/layerDigests';
import type { RasterMemory } from '../model/rasterStore';
import { slotOfCut } from '../model/records';

declare global {
  // The layer read-back end-to-end tests compare before a save and after the reopen.
  var __tsplLayerDigests: (() => Promise<Record<string, LayerDigest>>) | undefined;
  // The slot of every cut record, in cut order, which end-to-end tests compare with the views.
  var __tsplCutSlots: (() => number[]) | undefined;
  // Whether every layer of page `index` has its full-size canvas (benchmarks: page is sharp).
  var __tsplPageLive: ((index: number) => boolean) | undefined;
  // The exact RGBA pixels of a live layer's canvas in a rectangle, or null when it is not live.
  var __tsplLayerPixels:
    | ((page: number, layer: number, x: number, y: number, w: number, h: number) => number[] | null)
    | undefined;
  // The bytes the page rasters hold by kind (benchmarks: where the memory goes).
  var __tsplRasterMemory: (() => RasterMemory | null) | undefined;
}

/** Installs the editor's test globals when the host is a test build; they read the root once it is mounted. */
export function installEditorTestHooks(): void {
  if (!testHooksEnabled()) return;
  let seen: EditorRootApi | null = null;
  provideEditorServices({
    attach: (root) => {
      seen = root;
    },
  });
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
  globalThis.__tsplLayerPixels = (pageIndex, layerIndex, x, y, w, h) => {
    if (seen === null) return null;
    const { project, session } = seen.state();
    const page = project.sheet.pages[pageIndex];
    const layer = page?.layers[layerIndex];
    const canvas = page && layer ? session.store.peekLayerCanvas(page.id, layer.id) : null;
    return canvas ? Array.from(context2d(canvas).getImageData(x, y, w, h).data) : null;
  };
  globalThis.__tsplRasterMemory = () => (seen === null ? null : seen.state().session.store.memoryUsage());
}
