import { afterEach, describe, expect, it, vi } from 'vitest';
import { context2d } from './canvas';
import {
  createInkRefreshTimer,
  refreshInkAndCuts,
  refreshInkAndCutsInTurns,
  type InkPassContext,
} from './cutEdits';
import { jp5Geometry, pagePixelSize, toPixelRect, type Rect } from './geometry';
import { createInkCache, inkPicturePx, inkTextPx, mipAreaOf, type InkKind } from './ink';
import { PageRasterStore } from './rasterStore';
import { createProject, type Cut, type Layer, type Project } from './records';

const K = 1;
const geometry = jp5Geometry('16:9');
const cellPx = (row: number, kind: InkKind) => toPixelRect(geometry.cell(row, kind), K);

function layer(id: string, visible = true): Layer {
  return { id, name: id, visible, opacity: 100 };
}

// A store of page P whose layers each hold a blank mip of the whole page, as an imported
// picture gives them, for the cases to set mip pixels in.
async function storeWithMips(layers: string[]): Promise<PageRasterStore> {
  const page = pagePixelSize(K);
  const store = new PageRasterStore(page, {
    codec: {
      decodeMip: async (_image, _half, mip) => ({ pixels: new ImageData(mip.w, mip.h), x: 0, y: 0 }),
      decodePixels: async () => new ImageData(page.w, page.h),
      recycle: () => undefined,
    },
  });
  store.registerPage('P', layers);
  for (const id of layers) await store.importLayerBlob('P', id, new Blob(['blank']));
  return store;
}

const mipCanvas = (store: PageRasterStore, layerId: string) => store.getMip('P', layerId).canvas;

// Sets the first n pixels of an area (row by row) to an alpha, leaving the rest as it is.
function setAlpha(canvas: HTMLCanvasElement, area: Rect, n: number, alpha: number): void {
  const ctx = context2d(canvas);
  const img = ctx.getImageData(area.x, area.y, area.w, area.h);
  for (let i = 0; i < n; i++) img.data.set([0, 0, 0, alpha], i * 4);
  ctx.putImageData(img, area.x, area.y);
}

describe('ink in one cell', () => {
  it('reads the K=8 picture cell of row 0 from the mip pixels inside it, 97, 103, 251 × 140', () => {
    const store = new PageRasterStore(pagePixelSize(8));
    expect(mipAreaOf(toPixelRect(geometry.cell(0, 'picture'), 8), store)).toEqual({
      x: 97,
      y: 103,
      w: 251,
      h: 140,
    });
  });

  // Mip counts and full-size counts are set on the mip and the canvas directly, so that
  // each case tests the decision and not the scaling.
  it.each([
    ['text', 4, 0, true, true],
    ['text', 3, 100, true, false],
    ['text', 3, 130, true, true],
    ['text', 1, 119, true, false],
    ['text', 1, 120, true, true],
    ['text', 2, 0, false, true],
    ['text', 1, 200, false, false],
    ['picture', 5, 380, true, false],
    ['picture', 5, 420, true, true],
    ['picture', 5, 420, false, false],
    ['picture', 7, 0, false, true],
    ['picture', 13, 0, true, false],
    ['picture', 14, 0, true, true],
    ['picture', 3, 1000, true, false],
  ] as const)(
    '%s cell, mip count %i, %i full-size pixels, live %s: ink %s',
    async (cell, mipCount, fullCount, live, expected) => {
      const store = await storeWithMips(['a']);
      const cache = createInkCache(store, cellPx);
      const kind: InkKind = cell === 'picture' ? 'picture' : 'action';
      const rect = cellPx(2, kind);
      if (live) setAlpha(await store.getLayerCanvas('P', 'a'), rect, fullCount, 255);
      setAlpha(mipCanvas(store, 'a'), mipAreaOf(rect, store), mipCount, 255);
      const threshold = cell === 'picture' ? inkPicturePx : inkTextPx;
      expect(cache.hasInk('P', rect, [layer('a')], threshold)).toBe(expected);
    },
  );

  it('counts mip pixels from alpha 16 and full-size pixels from alpha 32, over the visible layers', async () => {
    const store = await storeWithMips(['a', 'b']);
    const cache = createInkCache(store, cellPx);
    const rect = cellPx(0, 'scene');
    const area = mipAreaOf(rect, store);
    setAlpha(mipCanvas(store, 'a'), area, 4, 15);
    expect(cache.hasInk('P', rect, [layer('a')], inkTextPx)).toBe(false);
    setAlpha(mipCanvas(store, 'a'), area, 1, 16);
    setAlpha(mipCanvas(store, 'b'), area, 1, 255);
    const c = await store.getLayerCanvas('P', 'a');
    setAlpha(c, rect, 200, 31);
    expect(cache.hasInk('P', rect, [layer('a'), layer('b')], inkTextPx)).toBe(false);
    setAlpha(c, rect, 120, 32);
    expect(cache.hasInk('P', rect, [layer('a'), layer('b')], inkTextPx)).toBe(true);
    expect(cache.hasInk('P', rect, [layer('a', false), layer('b', false)], inkTextPx)).toBe(false);
  });
});

function inkPass(project: Project) {
  const store = new PageRasterStore(pagePixelSize(K));
  for (const page of project.sheet.pages)
    store.registerPage(
      page.id,
      page.layers.map((l) => l.id),
    );
  let current = project;
  let slots: number[] = [];
  const ctx: InkPassContext = {
    project: () => current,
    commit: (p) => void (current = p),
    cache: createInkCache(store, cellPx),
    tombstones: new Map<string, Cut>(),
    setUsedSlots: (s) => void (slots = s),
  };
  return {
    store,
    ctx,
    refresh: () => refreshInkAndCuts(ctx),
    project: () => current,
    setProject: (p: Project) => void (current = p),
    slots: () => slots,
  };
}

async function draw(store: PageRasterStore, pageId: string, layerId: string, rect: Rect, erase = false) {
  const c = await store.getLayerCanvas(pageId, layerId);
  const ctx = context2d(c);
  if (erase) ctx.clearRect(rect.x, rect.y, rect.w, rect.h);
  else {
    ctx.fillStyle = '#222';
    ctx.fillRect(rect.x, rect.y, rect.w, rect.h);
  }
  store.markDirty(pageId, layerId, rect);
}

describe('a whole cell filled at the default resolution', () => {
  const k8 = (row: number, kind: InkKind) => toPixelRect(geometry.cell(row, kind), 8);

  // A fill covers the cell's pixels exactly, so the mip pixels on its edges are shared
  // with the neighbouring cells.
  it.each([
    [2, 'picture'],
    [0, 'picture'],
    [4, 'picture'],
    [1, 'dialogue'],
    [3, 'scene'],
  ] as const)('row %i, %s: marks that cell only', async (row, kind) => {
    const store = new PageRasterStore(pagePixelSize(8));
    store.registerPage('P', ['a']);
    const cache = createInkCache(store, k8);
    const rect = k8(row, kind);
    context2d(await store.getLayerCanvas('P', 'a')).fillRect(rect.x, rect.y, rect.w, rect.h);
    store.markDirty('P', 'a', rect);
    const rows = cache.recomputePage('P', [layer('a')]);
    const inked = rows.flatMap((r, i) =>
      Object.entries(r.ink)
        .filter(([, on]) => on)
        .map(([k]) => `${i}:${k}`),
    );
    expect(inked).toEqual([`${row}:${kind}`]);
  });
});

describe('automatic cut records from real pixels', () => {
  it('turns an inked row into a cut, removes it when erased and brings back the same record', async () => {
    const t = inkPass(createProject('T', 24, '16:9', K));
    const page = t.project().sheet.pages[0];
    const lid = page.layers[0].id;
    const pic = cellPx(3, 'picture');
    await draw(t.store, page.id, lid, { x: pic.x + 10, y: pic.y + 10, w: 60, h: 40 });
    t.refresh();
    expect(t.project().cuts).toMatchObject([{ pageId: page.id, row: 3, status: 'TODO', origin: 'manual' }]);
    expect(t.slots()).toEqual([3]);
    const cut = { ...t.project().cuts[0], status: 'WIP' as const };
    t.setProject({ ...t.project(), cuts: [cut] });

    await draw(t.store, page.id, lid, pic, true);
    t.refresh();
    expect(t.project().cuts).toEqual([]);
    expect(t.slots()).toEqual([]);

    await draw(t.store, page.id, lid, { x: pic.x + 100, y: pic.y + 50, w: 30, h: 30 });
    t.refresh();
    expect(t.project().cuts).toEqual([cut]);
  });

  it('keeps the cuts of a page whose pictures are still coming, and counts its ink once it is in', async () => {
    const t = inkPass(createProject('T', 24, '16:9', K));
    const page = t.project().sheet.pages[0];
    const cut: Cut = { id: 'c3', pageId: page.id, row: 3, status: 'WIP', origin: 'manual' };
    t.setProject({ ...t.project(), cuts: [cut] });
    t.store.expectPages([page.id]);
    t.refresh();
    expect(t.project().cuts).toEqual([cut]);

    t.store.pageArrived(page.id);
    t.refresh();
    // Arrived blank: the row holds nothing, and the cut goes as for any emptied row.
    expect(t.project().cuts).toEqual([]);
  });

  it('makes no cut from hidden ink, but hidden ink keeps an existing cut', async () => {
    const base = createProject('T', 24, '16:9', K);
    const page0 = base.sheet.pages[0];
    const page = { ...page0, layers: [page0.layers[0], layer('hidden', false)] };
    const t = inkPass({ ...base, sheet: { template: 'jp5', pages: [page] } });
    const pic = cellPx(0, 'picture');
    await draw(t.store, page.id, 'hidden', { x: pic.x, y: pic.y, w: 50, h: 50 });
    t.refresh();
    expect(t.project().cuts).toEqual([]);
    expect(t.ctx.cache.get(page.id)?.[0]).toMatchObject({ inkUsed: false, hiddenInk: true });

    const shown = { ...page, layers: [page.layers[0], layer('hidden', true)] };
    t.setProject({ ...t.project(), sheet: { template: 'jp5', pages: [shown] } });
    t.refresh();
    expect(t.project().cuts).toHaveLength(1);
    t.setProject({ ...t.project(), sheet: { template: 'jp5', pages: [page] } });
    t.refresh();
    expect(t.project().cuts).toHaveLength(1);
  });

  it('finds a cut from ink in a text cell, also after its page was evicted', async () => {
    const base = createProject('T', 24, '16:9', K);
    const pages = [0, 1, 2].map((index) => ({
      id: `p${index}`,
      index,
      layers: [layer(`l${index}`)],
    }));
    const t = inkPass({ ...base, sheet: { template: 'jp5', pages } });
    const dlg = cellPx(1, 'dialogue');
    await draw(t.store, 'p0', 'l0', { x: dlg.x + 5, y: dlg.y + 5, w: 30, h: 30 });
    t.refresh();
    expect(t.project().cuts.map((c) => [c.pageId, c.row])).toEqual([['p0', 1]]);
    expect(t.ctx.cache.get('p0')?.[1].ink).toEqual({
      picture: false,
      scene: false,
      action: false,
      dialogue: true,
      dur: false,
    });
    await t.store.getLayerCanvas('p1', 'l1');
    await t.store.getLayerCanvas('p2', 'l2');
    expect(t.store.peekLayerCanvas('p0', 'l0')).toBeNull();
    t.refresh();
    expect(t.project().cuts.map((c) => [c.pageId, c.row])).toEqual([['p0', 1]]);
  });
});

describe('ink refresh after store changes', () => {
  afterEach(() => vi.useRealTimers());

  it('recomputes only the pages that changed since their last pass', async () => {
    const store = new PageRasterStore(pagePixelSize(K));
    store.registerPage('A', ['a']);
    store.registerPage('B', ['b']);
    const cache = createInkCache(store, cellPx);
    const layersOf = { A: [layer('a')], B: [layer('b')] };
    const read = vi.spyOn(store, 'getMip');
    const pass = () => {
      read.mockClear();
      for (const id of ['A', 'B'] as const) cache.refreshPage(id, layersOf[id]);
      return [...new Set(read.mock.calls.map(([pageId]) => pageId))];
    };
    const pic = cellPx(3, 'picture');
    const steps: [string, () => Promise<unknown> | void, string[]][] = [
      ['the first pass', () => {}, ['A', 'B']],
      ['nothing changed', () => {}, []],
      ['a stroke on A', () => draw(store, 'A', 'a', { x: pic.x, y: pic.y, w: 40, h: 40 }), ['A']],
      ['a layer of B hidden', () => (layersOf.B = [layer('b', false)]), ['B']],
      ['B woken (counted from its full-size pixels now)', () => store.getLayerCanvas('B', 'b'), ['B']],
      ['a row of A computed on its own', () => cache.recomputeRow('A', 0, [layer('a', false)]), ['A']],
    ];
    for (const [what, step, recomputed] of steps) {
      await step();
      expect(pass(), what).toEqual(recomputed);
    }
    expect(cache.get('A')?.[3].ink.picture).toBe(true);
    // B made again under its id, and changed far from its rows up to the revision it had
    // when it was computed: its rows are read again all the same.
    const before = store.revision('B');
    store.removePage('B');
    store.registerPage('B', ['b']);
    while (store.revision('B') < before) store.markDirty('B', 'b', { x: 0, y: 0, w: 1, h: 1 });
    expect(pass()).toEqual(['B']);
  });

  it('refreshes 250 ms after the first change of a burst; a second change 100 ms later does not delay it', async () => {
    const t = inkPass(createProject('T', 24, '16:9', K));
    const page = t.project().sheet.pages[0];
    const lid = page.layers[0].id;
    const c = await t.store.getLayerCanvas(page.id, lid);
    vi.useFakeTimers();
    const run = vi.fn(() => t.refresh());
    const timer = createInkRefreshTimer(run);
    t.store.subscribe(() => timer.notify());
    const pic = cellPx(0, 'picture');
    context2d(c).fillRect(pic.x, pic.y, 40, 40);
    t.store.markDirty(page.id, lid, { x: pic.x, y: pic.y, w: 40, h: 40 });
    vi.advanceTimersByTime(100);
    t.store.markDirty(page.id, lid, { x: pic.x, y: pic.y, w: 40, h: 40 });
    vi.advanceTimersByTime(149);
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledOnce();
    expect(t.project().cuts).toHaveLength(1);
    vi.advanceTimersByTime(1000);
    expect(run).toHaveBeenCalledOnce();
  });
});

describe('the ink pass in turns', () => {
  const twoPages = () => {
    const base = createProject('T', 24, '16:9', K);
    const pages = [0, 1].map((index) => ({
      id: `p${index}`,
      index,
      layers: [layer(`a${index}`), layer(`b${index}`)],
    }));
    return inkPass({ ...base, sheet: { template: 'jp5', pages } });
  };
  // Strokes inside cells, across the line between two rows and on a cell's very edge.
  const strokes = (t: ReturnType<typeof twoPages>) => {
    const pic1 = cellPx(1, 'picture');
    const pic2 = cellPx(2, 'picture');
    const act4 = cellPx(4, 'action');
    return [
      () => draw(t.store, 'p0', 'a0', { x: pic1.x + 20, y: pic1.y + 20, w: 40, h: 40 }),
      () => draw(t.store, 'p0', 'b0', { x: pic2.x + 30, y: pic2.y - 30, w: 30, h: 60 }),
      () => draw(t.store, 'p1', 'a1', { x: act4.x + act4.w - 12, y: act4.y, w: 12, h: act4.h }),
      () => draw(t.store, 'p1', 'b1', { x: pic1.x, y: pic1.y + pic1.h - 6, w: 80, h: 6 }),
    ];
  };
  // What a cache new to the store reads, every row of every page at once.
  const atOnce = (t: ReturnType<typeof twoPages>) => {
    const fresh = createInkCache(t.store, cellPx);
    return t.project().sheet.pages.map((page) => fresh.recomputePage(page.id, page.layers));
  };
  const rowsOf = (t: ReturnType<typeof twoPages>) =>
    t.project().sheet.pages.map((p) => t.ctx.cache.get(p.id));
  const cutSlots = (t: ReturnType<typeof twoPages>) => t.project().cuts.map((c) => `${c.pageId}:${c.row}`);
  // A pass in turns that goes on while `going(turns)`, with `between(turns)` run between rows.
  const inTurns = async (
    t: ReturnType<typeof twoPages>,
    going = (_turns: number) => true,
    between = (_turns: number): unknown => undefined,
  ) => {
    let turns = 0;
    const done = await refreshInkAndCutsInTurns(
      t.ctx,
      async () => void (await between(++turns)),
      () => going(turns),
    );
    return { done, turns };
  };

  it('reads every row over the turns and ends as a pass at once does', async () => {
    const t = twoPages();
    for (const stroke of strokes(t)) await stroke();
    expect(await inTurns(t)).toEqual({ done: true, turns: 2 * 5 });
    expect(rowsOf(t)).toEqual(atOnce(t));
    expect(cutSlots(t)).toEqual(['p0:1', 'p0:2', 'p1:1', 'p1:4']);
    expect(t.slots()).toEqual([1, 2, 6, 9]);
  });

  it('reads again only the rows near a change, and nothing for a change elsewhere', async () => {
    const t = twoPages();
    // Woken first: waking a page changes how all its cells are counted.
    await t.store.getLayerCanvas('p0', 'a0');
    t.refresh();
    const pic = cellPx(2, 'picture');
    await draw(t.store, 'p0', 'a0', { x: pic.x + 10, y: pic.y + pic.h / 2 - 15, w: 30, h: 30 });
    expect(t.ctx.cache.staleRows('p0', t.project().sheet.pages[0].layers)).toEqual([2]);
    expect(t.ctx.cache.staleRows('p1', t.project().sheet.pages[1].layers)).toEqual([]);
    const below = cellPx(3, 'picture');
    await draw(t.store, 'p0', 'a0', { x: below.x + 10, y: below.y - 4, w: 30, h: 8 });
    expect(t.ctx.cache.staleRows('p0', t.project().sheet.pages[0].layers)).toEqual([2, 3]);
  });

  it.each([
    ['ink added to a row already read', 1],
    ['ink added to a row still to read', 7],
    ['a row already read erased', 2],
    ['a layer hidden', 4],
    ['the page of the rows being read woken', 3],
  ] as const)('ends with the right rows after a change between turns: %s', async (what, at) => {
    const t = twoPages();
    for (const stroke of strokes(t)) await stroke();
    const change = {
      'ink added to a row already read': () => draw(t.store, 'p0', 'a0', cellPx(0, 'scene')),
      'ink added to a row still to read': () => draw(t.store, 'p1', 'b1', cellPx(3, 'dialogue')),
      'a row already read erased': () => draw(t.store, 'p0', 'a0', cellPx(1, 'picture'), true),
      'a layer hidden': () => {
        const pages = t
          .project()
          .sheet.pages.map((p) =>
            p.id === 'p1' ? { ...p, layers: [p.layers[0], { ...p.layers[1], visible: false }] } : p,
          );
        t.setProject({ ...t.project(), sheet: { template: 'jp5', pages } });
      },
      'the page of the rows being read woken': () => t.store.getLayerCanvas('p0', 'a0'),
    }[what];
    const { turns } = await inTurns(t, undefined, (turn) => (turn === at ? change() : undefined));
    expect(turns).toBeGreaterThan(at);
    expect(rowsOf(t)).toEqual(atOnce(t));
  });

  it('stops between rows when told, leaving the cuts, and a later pass reads what is left', async () => {
    const t = twoPages();
    for (const stroke of strokes(t)) await stroke();
    expect((await inTurns(t, (turns) => turns < 4)).done).toBe(false);
    expect(t.project().cuts).toEqual([]);
    expect(t.ctx.cache.get('p0')).toBeNull();
    expect(t.ctx.cache.staleRows('p0', t.project().sheet.pages[0].layers)).toEqual([3, 4]);
    expect(await inTurns(t)).toEqual({ done: true, turns: 2 + 5 });
    expect(rowsOf(t)).toEqual(atOnce(t));
    expect(cutSlots(t)).toEqual(['p0:1', 'p0:2', 'p1:1', 'p1:4']);
  });
});
