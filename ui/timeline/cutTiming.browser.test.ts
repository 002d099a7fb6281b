import { describe, expect, it } from 'vitest';
import { context2d } from '../model/canvas';
import { jp5Geometry, pagePixelSize, toPixelRect } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { createCut, createProject, type Cut, type Project } from '../model/records';
import { UndoManager } from '../model/undo';
import { layerDigests } from '../model/layerDigests';
import { splitCutAt, type SplitContext } from './cutTiming';

describe('splitting a cut on the sheet', () => {
  it('gives back every pixel of the shifted rows on undo', async () => {
    const base = createProject('T', 24, '16:9', 1);
    const [page] = base.sheet.pages;
    const cuts = [0, 1, 2].map((row) => ({ ...createCut(page.id, row), durationSec: 2 }));
    const store = new PageRasterStore(pagePixelSize(1));
    store.registerPage(
      page.id,
      page.layers.map((l) => l.id),
    );
    // Rows filled edge to edge: a pixel row cut off between bands of unequal height shows.
    const canvas = await store.getLayerCanvas(page.id, page.layers[0].id);
    const geometry = jp5Geometry('16:9');
    for (const [row, color] of ['red', 'blue', 'green'].entries()) {
      const band = toPixelRect(geometry.rowBand(row), 1);
      context2d(canvas).fillStyle = color;
      context2d(canvas).fillRect(band.x, band.y, band.w, band.h);
    }
    store.markDirty(page.id, page.layers[0].id, { x: 0, y: 0, w: canvas.width, h: canvas.height });
    let current: Project = { ...base, cuts };
    const undo = new UndoManager();
    const ctx: SplitContext = {
      project: () => current,
      commit: (p) => void (current = p),
      store,
      tombstones: new Map<string, Cut>(),
      undo,
      lane: (op) => op(),
      usedSlots: () => [0, 1, 2],
    };
    const before = await layerDigests(current, store);
    expect(await splitCutAt(ctx, cuts[0].id, 1)).toBe(true);
    await undo.undo();
    expect(await layerDigests(current, store)).toEqual(before);
    expect(current.cuts.map((c) => c.row)).toEqual([0, 1, 2]);
  });
});
