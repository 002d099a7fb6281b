import { describe, expect, test } from 'vitest';
import { pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { createCut, createPage, createProject, slotOfCut, type Cut, type Project } from '../model/records';
import { UndoManager } from '../model/undo';
import { createSerialQueue } from '../editor/serialQueue';
import { splitCutAt, type SplitContext } from './cutTiming';

// A project at one pixel per point with cuts in the given slots, each timed in seconds.
function setup(pageCount: number, slots: number[]) {
  const base = createProject('T', 24, '16:9', 1);
  const pages = Array.from({ length: pageCount }, (_, i) => createPage(i));
  const cuts: Cut[] = slots.map((slot) => ({
    ...createCut(pages[Math.floor(slot / 5)].id, slot % 5),
    durationSec: 2,
  }));
  let project: Project = { ...base, sheet: { template: 'jp5', pages }, cuts };
  const store = new PageRasterStore(pagePixelSize(1));
  for (const p of pages)
    store.registerPage(
      p.id,
      p.layers.map((l) => l.id),
    );
  const undo = new UndoManager();
  const ctx: SplitContext = {
    project: () => project,
    commit: (next) => (project = next),
    store,
    tombstones: new Map(),
    undo,
    lane: createSerialQueue(),
    usedSlots: () => [],
  };
  const view = () => project.cuts.map((c) => [slotOfCut(project, c), c.durationSec]);
  return { ctx, undo, store, view, project: () => project, first: cuts[0] };
}

describe('splitting a cut', () => {
  test('the rest takes the next slot, the rows below shift down, and undo and redo restore the lengths exactly', async () => {
    const { ctx, undo, view, first } = setup(1, [0, 1, 2]);
    expect(await splitCutAt(ctx, first.id, 0.5)).toBe(true);
    expect(view()).toEqual([
      [0, 0.5],
      [1, 1.5],
      [2, 2],
      [3, 2],
    ]);
    await undo.undo();
    expect(view()).toEqual([
      [0, 2],
      [1, 2],
      [2, 2],
    ]);
    await undo.redo();
    expect(view()).toEqual([
      [0, 0.5],
      [1, 1.5],
      [2, 2],
      [3, 2],
    ]);
  });

  test('a cut in the last row of the last page appends a page; undo removes it, redo brings the same page back', async () => {
    const { ctx, undo, store, project, first } = setup(1, [4]);
    await splitCutAt(ctx, first.id, 1);
    const added = project().sheet.pages[1];
    expect(project().sheet.pages).toHaveLength(2);
    expect(project().cuts.map((c) => [c.pageId, c.row])).toEqual([
      [project().sheet.pages[0].id, 4],
      [added.id, 0],
    ]);
    await undo.undo();
    expect(project().sheet.pages).toHaveLength(1);
    expect(store.hasPage(added.id)).toBe(false);
    await undo.redo();
    expect(project().sheet.pages[1].id).toBe(added.id);
    expect(store.hasPage(added.id)).toBe(true);
  });

  test('a cut too short to split pushes nothing', async () => {
    const { ctx, undo, first, project } = setup(1, [0]);
    ctx.commit({ ...project(), cuts: [{ ...first, durationSec: 0.15 }] });
    expect(await splitCutAt(ctx, first.id, 0.07)).toBe(false);
    expect(undo.canUndo).toBe(false);
  });
});
