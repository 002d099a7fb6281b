import { describe, expect, it } from 'vitest';
import { context2d } from './canvas';
import { jp5Geometry, pagePixelSize, toPixelRect } from './geometry';
import { createInkCache } from './ink';
import { generateCutsFromMarkers, redoGeneratedCuts, undoGeneratedCuts } from './markerCuts';
import { PageRasterStore } from './rasterStore';
import {
  createCut,
  createLayer,
  createPage,
  createProject,
  slotOfCut,
  type Cut,
  type Project,
} from './records';
import { invertPlan, planInsertEmpty, planMoveInsert, planSwap, type PlanRecord } from './rowPlan';
import { applyRowPlan } from './rowPlanApply';
import { createRowPlanRunner, type RowPlanContext } from './rowPlanRun';
import { UndoManager } from './undo';

const geometry = jp5Geometry('16:9');
const band = (row: number) => toPixelRect(geometry.rowBand(row), 1);

// A project at one pixel per point; layerCounts gives each page's layers.
function sheet(layerCounts: number[]): { project: Project; store: PageRasterStore } {
  const base = createProject('T', 24, '16:9', 1);
  const pages = layerCounts.map((n, index) => {
    const page = createPage(index);
    const extra = Array.from({ length: n - 1 }, (_, i) => createLayer(`Layer ${i + 2}`));
    return { ...page, layers: [...page.layers, ...extra] };
  });
  const store = new PageRasterStore(pagePixelSize(1));
  for (const p of pages)
    store.registerPage(
      p.id,
      p.layers.map((l) => l.id),
    );
  return { project: { ...base, sheet: { template: 'jp5', pages } }, store };
}

// Draws a mark well inside a row's band, so that band heights differing by a pixel do not matter.
async function mark(store: PageRasterStore, project: Project, slot: number, layer: number, color: string) {
  const page = project.sheet.pages[Math.floor(slot / 5)];
  const b = band(slot % 5);
  const canvas = await store.getLayerCanvas(page.id, page.layers[layer].id);
  const ctx = context2d(canvas);
  ctx.fillStyle = color;
  const rect = { x: b.x + 40 + layer * 30, y: b.y + 20, w: 120, h: 60 };
  ctx.fillRect(rect.x, rect.y, rect.w, rect.h);
  store.markDirty(page.id, page.layers[layer].id, rect);
}

// The colour at a mark's centre as "r,g,b,a".
async function colorAt(
  store: PageRasterStore,
  project: Project,
  slot: number,
  layer: number,
): Promise<string> {
  const page = project.sheet.pages[Math.floor(slot / 5)];
  const b = band(slot % 5);
  const canvas = await store.getLayerCanvas(page.id, page.layers[layer].id);
  return [...context2d(canvas).getImageData(b.x + 100 + layer * 30, b.y + 50, 1, 1).data].join(',');
}

const red = '255,0,0,255';
const blue = '0,0,255,255';
const green = '0,128,0,255';
const none = '0,0,0,0';

// A digest of every layer of every page of the project.
async function digest(store: PageRasterStore, project: Project): Promise<string[]> {
  const out: string[] = [];
  for (const page of project.sheet.pages) {
    for (const layer of page.layers) {
      const canvas = await store.getLayerCanvas(page.id, layer.id);
      const data = context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data;
      let h = 0x811c9dc5;
      for (let i = 0; i < data.length; i++) h = Math.imul(h ^ data[i], 16777619);
      out.push(`${layer.id}:${(h >>> 0).toString(16)}`);
    }
  }
  return out;
}

function withCuts(project: Project, slots: number[]): Project {
  const cuts = slots.map((s) => ({
    ...createCut(project.sheet.pages[Math.floor(s / 5)].id, s % 5),
    scene: `S${s}`,
  }));
  return { ...project, cuts };
}

const scenesBySlot = (p: Project) => p.cuts.map((c) => [slotOfCut(p, c), c.scene]);

describe('carrying row plans out on pixels and cuts', () => {
  it('moves a row across the page boundary on every layer, hidden ones too, and back again', async () => {
    const { project: p0, store } = sheet([2, 2]);
    const hidden = {
      ...p0,
      sheet: {
        ...p0.sheet,
        pages: p0.sheet.pages.map((pg) => ({
          ...pg,
          layers: [pg.layers[0], { ...pg.layers[1], visible: false }],
        })),
      },
    };
    const project = withCuts(hidden, [4, 5]);
    await mark(store, project, 4, 0, 'red');
    await mark(store, project, 4, 1, 'blue');
    await mark(store, project, 5, 0, 'green');
    const before = await digest(store, project);

    const plan = planMoveInsert(4, 5);
    const moved = await applyRowPlan(project, store, plan, geometry);
    expect(scenesBySlot(moved)).toEqual([
      [4, 'S5'],
      [5, 'S4'],
    ]);
    expect(moved.cuts[1].id).toBe(project.cuts[0].id);
    expect(await colorAt(store, moved, 5, 0)).toBe(red);
    expect(await colorAt(store, moved, 5, 1)).toBe(blue);
    expect(await colorAt(store, moved, 4, 0)).toBe(green);
    expect(await colorAt(store, moved, 4, 1)).toBe(none);

    const back = await applyRowPlan(moved, store, invertPlan(plan), geometry);
    expect(back.cuts).toEqual(project.cuts);
    expect(await digest(store, back)).toEqual(before);
  });

  it('appends a page to open a row at the last slot and removes that same page on the way back', async () => {
    const { project: p0, store } = sheet([1, 1]);
    const project = withCuts(p0, [3, 9]);
    await mark(store, project, 3, 0, 'red');
    await mark(store, project, 9, 0, 'blue');
    const before = await digest(store, project);
    const record: PlanRecord = {};

    const plan = planInsertEmpty(3, 9, 2);
    const opened = await applyRowPlan(project, store, plan, geometry, record);
    expect(opened.sheet.pages.map((p) => p.index)).toEqual([0, 1, 2]);
    const appended = opened.sheet.pages[2].id;
    expect(record.page?.id).toBe(appended);
    expect(scenesBySlot(opened)).toEqual([
      [4, 'S3'],
      [10, 'S9'],
    ]);
    expect(await colorAt(store, opened, 10, 0)).toBe(blue);
    expect(await colorAt(store, opened, 4, 0)).toBe(red);
    expect(await colorAt(store, opened, 3, 0)).toBe(none);

    const closed = await applyRowPlan(opened, store, invertPlan(plan), geometry, record);
    expect(closed.sheet.pages.map((p) => p.id)).toEqual(project.sheet.pages.map((p) => p.id));
    expect(store.hasPage(appended)).toBe(false);
    expect(closed.cuts).toEqual(project.cuts);
    expect(await digest(store, closed)).toEqual(before);

    const again = await applyRowPlan(closed, store, plan, geometry, record);
    expect(again.sheet.pages[2].id).toBe(appended);
    expect(await colorAt(store, again, 10, 0)).toBe(blue);
  });

  it('gives a page the layers a swapped row brings, named like the first page that has them', async () => {
    const { project: p0, store } = sheet([3, 2]);
    const project = {
      ...p0,
      sheet: {
        ...p0.sheet,
        pages: p0.sheet.pages.map((p, i) =>
          i === 0 ? { ...p, layers: p.layers.map((l, j) => (j === 2 ? { ...l, name: 'Shadows' } : l)) } : p,
        ),
      },
    };
    await mark(store, project, 1, 2, 'red');
    const swapped = await applyRowPlan(project, store, planSwap(1, 6), geometry);
    const target = swapped.sheet.pages[1];
    expect(target.layers.map((l) => l.name)).toEqual(['Layer 1', 'Layer 2', 'Shadows']);
    expect(store.hasLayer(target.id, target.layers[2].id)).toBe(true);
    expect(await colorAt(store, swapped, 6, 2)).toBe(red);
    expect(await colorAt(store, swapped, 1, 2)).toBe(none);
    expect(swapped.sheet.pages[0]).toBe(project.sheet.pages[0]);
  });

  it('clears the band on the target layers the source page does not have', async () => {
    const { project, store } = sheet([1, 2]);
    await mark(store, project, 0, 0, 'red');
    await mark(store, project, 5, 1, 'blue');
    const moved = await applyRowPlan(project, store, planMoveInsert(0, 5), geometry);
    expect(await colorAt(store, moved, 5, 0)).toBe(red);
    expect(await colorAt(store, moved, 5, 1)).toBe(none);
  });

  it('restores every pixel after a move over four pages with only two of them live at a time', async () => {
    const { project: p0, store } = sheet([1, 1, 1, 1]);
    const project = withCuts(p0, [1, 6, 11, 17]);
    for (const [slot, color] of [
      [1, 'red'],
      [6, 'blue'],
      [11, 'green'],
      [17, 'red'],
    ] as const) {
      await mark(store, project, slot, 0, color);
    }
    const before = await digest(store, project);
    const plan = planMoveInsert(1, 18);
    const moved = await applyRowPlan(project, store, plan, geometry);
    expect(scenesBySlot(moved)).toEqual([
      [5, 'S6'],
      [10, 'S11'],
      [16, 'S17'],
      [18, 'S1'],
    ]);
    expect(await colorAt(store, moved, 18, 0)).toBe(red);
    expect(await colorAt(store, moved, 10, 0)).toBe(green);
    const back = await applyRowPlan(moved, store, invertPlan(plan), geometry);
    expect(await digest(store, back)).toEqual(before);
  });
});

function runnerFixture(project: Project, store: PageRasterStore) {
  let current = project;
  const busy: boolean[] = [];
  const messages: string[] = [];
  const logged: string[] = [];
  const focused: number[] = [];
  const undo = new UndoManager();
  const tombstones = new Map<string, Cut>([['x:0', createCut('x', 0)]]);
  let tail: Promise<unknown> = Promise.resolve();
  const ctx: RowPlanContext = {
    project: () => current,
    commit: (p) => void (current = p),
    store,
    tombstones,
    undo,
    lane: (op) => {
      const r = tail.then(op);
      tail = r.catch(() => undefined);
      return r;
    },
    closeCellEditor: () => undefined,
    focusSlot: (s) => void focused.push(s),
    refreshTarget: () => undefined,
    setBusy: (b) => void busy.push(b),
    logError: (tag) => void logged.push(tag),
    t: (key, values) => `${key}|${String(values?.error ?? '')}`,
    showMessage: async (m) => void messages.push(m),
    ink: createInkCache(store, (row, kind) => toPixelRect(geometry.cell(row, kind), 1)),
  };
  return {
    ctx,
    runner: createRowPlanRunner(ctx),
    project: () => current,
    busy,
    messages,
    logged,
    focused,
    undo,
    tombstones,
  };
}

describe('running row plans for the user', () => {
  it('runs a plan as one undo entry, holding input while it runs, and undoes and redoes it', async () => {
    const { project: p0, store } = sheet([1, 1]);
    const project = withCuts(p0, [2, 3]);
    await mark(store, project, 2, 0, 'red');
    const f = runnerFixture(project, store);

    const first = f.runner.runRowPlan(planMoveInsert(2, 3), 'move row', 3);
    expect(f.runner.running).toBe(true);
    expect(await f.runner.runRowPlan(planSwap(0, 1), 'swap rows')).toBe(false);
    expect(await first).toBe(true);
    expect(f.busy).toEqual([true, false]);
    expect(f.runner.running).toBe(false);
    expect(f.focused).toEqual([3]);
    expect(f.tombstones.size).toBe(0);
    expect(f.undo.top?.label).toBe('move row');
    expect(f.undo.top?.bytes).toBe(1024);
    expect(scenesBySlot(f.project())).toEqual([
      [2, 'S3'],
      [3, 'S2'],
    ]);
    expect(await colorAt(store, f.project(), 3, 0)).toBe(red);

    await f.undo.undo();
    expect(scenesBySlot(f.project())).toEqual([
      [2, 'S2'],
      [3, 'S3'],
    ]);
    expect(await colorAt(store, f.project(), 2, 0)).toBe(red);
    await f.undo.redo();
    expect(await colorAt(store, f.project(), 3, 0)).toBe(red);
  });

  it('moves no row while pages are still loading, and says so', async () => {
    const { project, store } = sheet([1, 1]);
    const f = runnerFixture(project, store);
    f.ctx.pagesLoading = () => store.expectedPageCount() > 0;
    store.expectPages([project.sheet.pages[1].id]);
    expect(await f.runner.insertEmptyRow(2)).toBe(false);
    expect(f.messages).toEqual(['app.pagesStillLoading|']);
    expect(f.busy).toEqual([]);
    expect(f.undo.top).toBeNull();
  });

  it('does nothing for an empty plan or a drop on the same row', async () => {
    const { project, store } = sheet([1]);
    const f = runnerFixture(project, store);
    expect(await f.runner.runRowPlan(planInsertEmpty(4, 2, 1), 'insert empty row')).toBe(false);
    expect(await f.runner.dropRowOnPage(0, 2, 2, 'swap')).toBe(false);
    expect(f.undo.top).toBeNull();
  });

  it('reports a failed plan, pushes nothing and leaves the document dirty after undoing everything', async () => {
    const { project: p0, store } = sheet([1]);
    const project = withCuts(p0, [4]);
    const f = runnerFixture(project, store);
    f.undo.push({ label: 'brush', bytes: 0, undo: () => undefined, redo: () => undefined });
    // Slot 4 is the last one: opening a row there without a page to grow into fails.
    const plan = { ...planInsertEmpty(4, 4, 1), appendPage: false };
    expect(await f.runner.runRowPlan(plan, 'insert empty row')).toBe(false);
    expect(f.logged).toEqual(['shift failed']);
    expect(f.messages).toEqual(['app.shiftFailed|no page for slot 5']);
    expect(f.undo.top?.label).toBe('brush');
    expect(f.busy).toEqual([true, false]);
    await f.undo.undo();
    expect(f.undo.isDirty).toBe(true);
  });

  it('swaps or move-inserts a row dropped on the current page', async () => {
    const { project: p0, store } = sheet([1, 1]);
    const project = withCuts(p0, [5, 7]);
    const f = runnerFixture(project, store);
    expect(await f.runner.dropRowOnPage(1, 0, 2, 'swap')).toBe(true);
    expect(f.undo.top?.label).toBe('swap rows');
    expect(scenesBySlot(f.project())).toEqual([
      [5, 'S7'],
      [7, 'S5'],
    ]);
    expect(await f.runner.dropRowOnPage(1, 0, 3, 'insert')).toBe(true);
    expect(f.undo.top?.label).toBe('move row');
    expect(scenesBySlot(f.project())).toEqual([
      [6, 'S5'],
      [8, 'S7'],
    ]);
    expect(f.focused).toEqual([7, 8]);
  });
});

describe('opening and closing empty rows', () => {
  // Page 0 with a hidden second layer: a cut in slot 1, a drawing only on the hidden layer in slot 3.
  async function hiddenDrawing() {
    const { project: p0, store } = sheet([2]);
    const page = {
      ...p0.sheet.pages[0],
      layers: [p0.sheet.pages[0].layers[0], { ...p0.sheet.pages[0].layers[1], visible: false }],
    };
    const project = withCuts({ ...p0, sheet: { ...p0.sheet, pages: [page] } }, [1]);
    await mark(store, project, 1, 0, 'red');
    await mark(store, project, 3, 1, 'blue');
    return { project, store };
  }

  it('pushes a drawing on a hidden layer down instead of overwriting it, and back on undo', async () => {
    const { project, store } = await hiddenDrawing();
    const f = runnerFixture(project, store);
    expect(await f.runner.insertEmptyRow(1)).toBe(true);
    expect(f.undo.top?.label).toBe('insert empty row');
    expect(scenesBySlot(f.project())).toEqual([[2, 'S1']]);
    expect(await colorAt(store, f.project(), 4, 1)).toBe(blue);
    expect(await colorAt(store, f.project(), 2, 0)).toBe(red);
    await f.undo.undo();
    expect(await colorAt(store, f.project(), 3, 1)).toBe(blue);
    expect(await colorAt(store, f.project(), 1, 0)).toBe(red);
  });

  it('refuses to close a row whose only drawing is on a hidden layer', async () => {
    const { project, store } = await hiddenDrawing();
    const f = runnerFixture(project, store);
    expect(await f.runner.removeEmptyRow(3)).toBe(false);
    expect(f.messages).toEqual(['app.shiftFailed|row is not empty: slot 3']);
    expect(f.undo.isDirty).toBe(false);
    expect(await colorAt(store, f.project(), 3, 1)).toBe(blue);
  });

  it('closes an empty row, moving the rows after it up', async () => {
    const { project, store } = await hiddenDrawing();
    const f = runnerFixture(project, store);
    expect(await f.runner.removeEmptyRow(2)).toBe(true);
    expect(f.undo.top?.label).toBe('remove empty row');
    expect(await colorAt(store, f.project(), 2, 1)).toBe(blue);
    expect(await colorAt(store, f.project(), 3, 1)).toBe(none);
    await f.undo.undo();
    expect(await colorAt(store, f.project(), 3, 1)).toBe(blue);
    expect(await colorAt(store, f.project(), 2, 1)).toBe(none);
  });
});

describe('cuts from markers opening rows', () => {
  it('puts a new stretch between the marker cuts of slots 3 and 4, pushing the later rows and drawings down, undoably', async () => {
    const { project: p0, store } = sheet([1]);
    const [page] = p0.sheet.pages;
    const markerCut = (row: number, id: string, start: number, end: number): Cut => ({
      ...createCut(page.id, row),
      origin: 'marker',
      sourceMarkerId: id,
      start,
      end,
    });
    const project: Project = {
      ...p0,
      markers: [
        { id: 'a', timeSec: 0 },
        { id: 'b', timeSec: 1 },
        { id: 'n', timeSec: 0.5 },
      ],
      cuts: [
        ...[0, 1, 2].map((row) => ({ ...createCut(page.id, row), scene: `manual ${row}` })),
        markerCut(3, 'a', 1, 24),
        markerCut(4, 'b', 25, 72),
      ],
    };
    await mark(store, project, 3, 0, 'red');
    await mark(store, project, 4, 0, 'blue');
    const before = await digest(store, project);

    const run = await generateCutsFromMarkers(project, store, geometry, 3);
    expect(run.summary).toEqual({ created: 1, updated: 2, orphaned: 0 });
    expect(run.project.cuts.map((c) => [slotOfCut(run.project, c), c.sourceMarkerId ?? c.scene])).toEqual([
      [0, 'manual 0'],
      [1, 'manual 1'],
      [2, 'manual 2'],
      [3, 'a'],
      [4, 'n'],
      [5, 'b'],
    ]);
    expect(run.project.cuts[3]).toMatchObject({ start: 1, end: 12 });
    expect(run.project.cuts[4]).toMatchObject({ start: 13, end: 24, status: 'TODO', origin: 'marker' });
    expect(await colorAt(store, run.project, 3, 0)).toBe(red);
    expect(await colorAt(store, run.project, 4, 0)).toBe(none);
    expect(await colorAt(store, run.project, 5, 0)).toBe(blue);
    const added = run.project.sheet.pages[1].id;

    const undone = await undoGeneratedCuts(run.project, store, geometry, run.record);
    expect(undone.cuts).toEqual(project.cuts);
    expect(undone.sheet.pages.map((p) => p.id)).toEqual([page.id]);
    expect(store.hasPage(added)).toBe(false);
    expect(await digest(store, undone)).toEqual(before);

    const redone = await redoGeneratedCuts(undone, store, geometry, run.record);
    expect(redone.sheet.pages[1].id).toBe(added);
    expect(redone.cuts).toEqual(run.project.cuts);
    expect(await colorAt(store, redone, 5, 0)).toBe(blue);
  });

  it('moves a drawing on a hidden layer that has no cut instead of overwriting it', async () => {
    const { project: p0, store } = sheet([2, 2]);
    const pages = p0.sheet.pages.map((pg) => ({
      ...pg,
      layers: [pg.layers[0], { ...pg.layers[1], visible: false }],
    }));
    const [page] = pages;
    const project: Project = {
      ...p0,
      sheet: { ...p0.sheet, pages },
      markers: [
        { id: 'a', timeSec: 0 },
        { id: 'n', timeSec: 0.5 },
      ],
      cuts: [
        { ...createCut(page.id, 0), origin: 'marker', sourceMarkerId: 'a', start: 1, end: 24 },
        { ...createCut(page.id, 1), scene: 'next' },
      ],
    };
    await mark(store, project, 1, 0, 'red');
    await mark(store, project, 2, 1, 'blue');
    const ink = createInkCache(store, (row, kind) => toPixelRect(geometry.cell(row, kind), 1));

    const run = await generateCutsFromMarkers(project, store, geometry, 2, { ink });
    expect(run.project.cuts.map((c) => [slotOfCut(run.project, c), c.sourceMarkerId ?? c.scene])).toEqual([
      [0, 'a'],
      [1, 'n'],
      [2, 'next'],
    ]);
    expect(await colorAt(store, run.project, 2, 0)).toBe(red);
    expect(await colorAt(store, run.project, 3, 1)).toBe(blue);
    const undone = await undoGeneratedCuts(run.project, store, geometry, run.record);
    expect(await colorAt(store, undone, 2, 1)).toBe(blue);
  });
});

describe('undo of a row plan puts back every pixel', () => {
  // Every band filled edge to edge in its own colour: a pixel row cut off where a taller
  // band meets a lower one shows in the digest.
  async function filledSheet() {
    const { project: p0, store } = sheet([1, 1]);
    const project = withCuts(p0, [0, 1, 2, 3]);
    const page = project.sheet.pages[0];
    const canvas = await store.getLayerCanvas(page.id, page.layers[0].id);
    const ctx = context2d(canvas);
    for (const [row, color] of ['red', 'blue', 'green', 'orange'].entries()) {
      const b = band(row);
      ctx.fillStyle = color;
      ctx.fillRect(b.x, b.y, b.w, b.h);
    }
    // A speck too small to count as ink, in the row a closing plan overwrites.
    const speck = band(4);
    ctx.fillStyle = 'black';
    ctx.fillRect(speck.x + 5, speck.y + speck.h - 1, 3, 1);
    store.markDirty(page.id, page.layers[0].id, { x: 0, y: 0, w: canvas.width, h: canvas.height });
    return { project, store };
  }

  it('has bands of two heights at this resolution', () => {
    expect(new Set([0, 1, 2, 3, 4].map((row) => band(row).h)).size).toBe(2);
  });

  it.each([
    ['move a row down', planMoveInsert(0, 2)],
    ['move a row up', planMoveInsert(3, 0)],
    ['swap', planSwap(1, 2)],
    ['open an empty row', planInsertEmpty(0, 3, 2)],
    ['close a row', planInsertEmpty(0, 4, 2)],
  ] as const)('%s, undone and redone', async (_name, plan) => {
    const { project, store } = await filledSheet();
    const f = runnerFixture(project, store);
    const before = await digest(store, project);
    expect(await f.runner.runRowPlan(plan, 'plan')).toBe(true);
    const after = await digest(store, f.project());
    await f.undo.undo();
    expect(await digest(store, f.project())).toEqual(before);
    expect(f.project().cuts).toEqual(project.cuts);
    await f.undo.redo();
    expect(await digest(store, f.project())).toEqual(after);
    await f.undo.undo();
    expect(await digest(store, f.project())).toEqual(before);
  });

  it('puts back a row overwritten by closing the row before it', async () => {
    const { project, store } = await filledSheet();
    const f = runnerFixture({ ...project, cuts: project.cuts.slice(1) }, store);
    const before = await digest(store, f.project());
    expect(await f.runner.runRowPlan(invertPlan(planInsertEmpty(0, 3, 2)), 'remove empty row')).toBe(true);
    await f.undo.undo();
    expect(await digest(store, f.project())).toEqual(before);
  });
});

describe('edits made while a row plan waits for the store', () => {
  it('keeps a text typed into a cut and a layer hidden meanwhile, and the plan still moves the rows', async () => {
    const { project: p0, store } = sheet([1, 1]);
    const project = withCuts(p0, [1, 2, 7]);
    const f = runnerFixture(project, store);
    const wake = store.getLayerCanvas.bind(store);
    let edited = false;
    store.getLayerCanvas = async (pageId, layerId) => {
      const canvas = await wake(pageId, layerId);
      if (!edited) {
        edited = true;
        const p = f.project();
        const cuts = p.cuts.map((c) => (c.scene === 'S7' ? { ...c, scene: 'typed' } : c));
        const pages = p.sheet.pages.map((pg, i) =>
          i === 1 ? { ...pg, layers: pg.layers.map((l) => ({ ...l, visible: false })) } : pg,
        );
        f.ctx.commit({ ...p, name: 'Renamed', cuts, sheet: { ...p.sheet, pages } });
      }
      return canvas;
    };
    expect(await f.runner.runRowPlan(planMoveInsert(1, 2), 'move row')).toBe(true);
    expect(edited).toBe(true);
    expect(scenesBySlot(f.project())).toEqual([
      [1, 'S2'],
      [2, 'S1'],
      [7, 'typed'],
    ]);
    expect(f.project().name).toBe('Renamed');
    expect(f.project().sheet.pages[1].layers[0].visible).toBe(false);
  });
});
