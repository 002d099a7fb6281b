import { beforeEach, describe, expect, it, vi } from 'vitest';
import { context2d, createCanvas } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { UndoManager } from '../model/undo';
import { brushTypes, type BrushTypeId } from './brushes';
import { DrawingEngine } from './drawingEngine';
import type { Rect } from '../model/rects';
import { gpenStamps } from './strokePlan';
import { wholeMip } from '../testing/mips';

const page = pagePixelSize(1);
const p = (x: number, y: number, pressure = 1) => ({ x, y, pressure });
const noCell = () => null;

let store: PageRasterStore;
let undo: UndoManager;
let engine: DrawingEngine;
let layer: HTMLCanvasElement;

async function setup(pages = ['A']) {
  store = new PageRasterStore(page);
  for (const id of pages) store.registerPage(id, ['l1']);
  undo = new UndoManager();
  engine = new DrawingEngine(store, undo, createCanvas(page.w, page.h));
  layer = await store.getLayerCanvas('A', 'l1');
  engine.setTarget('A', 'l1', layer);
}

// A layer is read as the store's readers read it, with every change written into it first;
// the overlay as it stands.
function pixels(canvas: HTMLCanvasElement, x: number, y: number, w: number, h: number): number[] {
  if (canvas !== engine.overlay) store.settleMips();
  return [...context2d(canvas).getImageData(x, y, w, h).data];
}
const alpha = (canvas: HTMLCanvasElement, x: number, y: number) => pixels(canvas, x, y, 1, 1)[3];

// Width of the ink along the row through y, counting pixels at least half opaque.
function inkWidth(canvas: HTMLCanvasElement, y: number): number {
  const row = pixels(canvas, 0, y, canvas.width, 1);
  let n = 0;
  for (let i = 3; i < row.length; i += 4) if (row[i] >= 128) n++;
  return n;
}

const overlayClear = () => pixels(engine.overlay, 0, 0, page.w, page.h).every((v) => v === 0);

// Waits until the mip has caught up with the last brush stroke and the overlay is clear of it.
async function caughtUp() {
  await expect.poll(() => engine.settlingPageId, { timeout: 30_000 }).toBeNull();
}

function stroke(points: { x: number; y: number; pressure: number }[]) {
  engine.strokeStart(points[0], false, noCell);
  for (const pt of points.slice(1)) engine.strokeMove(pt, false);
  engine.strokeEnd();
}

beforeEach(() => setup());

describe('brushes', () => {
  it.each([
    ['pen', 14, 1, 14],
    ['gpen', 28, 1, 17],
    ['gpen', 28, 0.5, 8],
  ] as const)('leaves one dot for a %s click of size %d at pressure %d', (type, size, pressure, width) => {
    engine.setTools({ brushType: type, brushSize: size });
    stroke([p(100.5, 100.5, pressure)]);
    expect(Math.abs(inkWidth(layer, 100) - width)).toBeLessThanOrEqual(1);
    expect(undo.top?.label).toBe('brush');
    expect(store.revision('A')).toBeGreaterThan(0);
  });

  it('ignores pressure for the pen and follows it with the G-pen', () => {
    engine.setTools({ brushType: 'pen' });
    stroke([p(50, 200, 0.3), p(250, 200, 0.3)]);
    const penCol = [...Array(20).keys()].filter((i) => alpha(layer, 150, 190 + i) >= 128).length;
    expect(Math.abs(penCol - 8)).toBeLessThanOrEqual(1);
    engine.setTools({ brushType: 'gpen', brushSize: 20 });
    stroke([p(50, 400, 1), p(450, 400, 1)]);
    stroke([p(50, 500, 0.5), p(450, 500, 0.5)]);
    const col = (y: number) =>
      [...Array(40).keys()].filter((i) => alpha(layer, 250, y - 20 + i) >= 128).length;
    // Overlapping stamps add up their soft edges: one pixel more on each side.
    expect(Math.abs(col(400) - 20)).toBeLessThanOrEqual(2);
    expect(Math.abs(col(500) - 10)).toBeLessThanOrEqual(2);
    // Both ends narrow to 15 % of the radius.
    expect([...Array(40).keys()].filter((i) => alpha(layer, 52, 380 + i) >= 128).length).toBeLessThanOrEqual(
      4,
    );
  });

  it('leaves on the layer the tapered G-pen stroke alone, none of its preview', async () => {
    engine.setTools({ brushType: 'gpen', brushSize: 18 });
    const pts = [...Array(60).keys()].map((i) =>
      p(80 + i * 7, 300 + Math.sin(i / 5) * 60, 0.3 + (i % 10) / 14),
    );
    engine.strokeStart(pts[0], false, noCell);
    for (const pt of pts.slice(1)) engine.strokeMove(pt, false);
    // The preview is on the overlay while the stroke runs, none of it on the layer yet.
    expect(pixels(engine.overlay, 0, 0, page.w, page.h).some((v, i) => i % 4 === 3 && v > 0)).toBe(true);
    expect(pixels(layer, 0, 0, page.w, page.h).every((v) => v === 0)).toBe(true);
    engine.strokeEnd();
    const expected = createCanvas(page.w, page.h);
    const ectx = context2d(expected);
    ectx.fillStyle = engine.tools.getState().penColor;
    for (const st of gpenStamps(pts, 18)) {
      ectx.beginPath();
      ectx.arc(st.x, st.y, st.r, 0, Math.PI * 2);
      ectx.fill();
    }
    expect(pixels(layer, 0, 0, page.w, page.h)).toEqual(pixels(expected, 0, 0, page.w, page.h));
    await caughtUp();
    expect(overlayClear()).toBe(true);
  });

  it('lays the pencil grain on the page, the same under two different strokes', () => {
    engine.setTools({ brushType: 'pencil', brushSize: 11 });
    stroke([p(100, 300), p(300, 300)]);
    const first = pixels(layer, 195, 296, 10, 8);
    const aa = first.filter((_, i) => i % 4 === 3);
    expect(Math.max(...aa)).toBeLessThanOrEqual(Math.round(0.85 * 255) + 1);
    expect(new Set(aa).size).toBeGreaterThan(3);
    context2d(layer).clearRect(0, 0, page.w, page.h);
    stroke([p(200, 150), p(200, 450)]);
    expect(pixels(layer, 195, 296, 10, 8)).toEqual(first);
  });

  it('multiplies the marker at 40 % over ink and leaves 40 % alpha on paper', () => {
    const ctx = context2d(layer);
    ctx.fillStyle = '#3366cc';
    ctx.fillRect(0, 0, 300, 842);
    engine.setTools({ brushType: 'marker', penColor: '#ffcc00' });
    stroke([p(200, 600), p(500, 600)]);
    const [r, g, b, a] = pixels(layer, 250, 600, 1, 1);
    expect(a).toBe(255);
    expect(r).toBeLessThanOrEqual(0x33);
    expect(g).toBeLessThanOrEqual(0x66);
    expect(b).toBeLessThan(0xcc);
    expect(Math.abs(alpha(layer, 450, 600) - 102)).toBeLessThanOrEqual(1);
  });

  it.each([
    ['the frames after it', () => caughtUp()],
    ['another stroke', async () => engine.strokeStart(p(30, 700), false, noCell)],
    ['a switch to another page', async () => engine.setTarget('B', 'l1', null)],
  ] as const)(
    'keeps a finished stroke on the overlay until the mip has caught up: by %s',
    async (_name, next) => {
      await setup(['A', 'B']);
      engine.setTools({ brushType: 'pen', brushSize: 9 });
      stroke([...Array(40).keys()].map((i) => p(20 + i * 13, 300 + ((i % 6) - 3) * 60)));
      expect(engine.settlingPageId).toBe('A');
      expect(overlayClear()).toBe(false);
      await next();
      expect(engine.settlingPageId).toBeNull();
      expect(pixels(engine.overlay, 0, 100, page.w, 400).every((v) => v === 0)).toBe(true);
      // The mip shows the stroke: the layer's alpha at a point of it, scaled down.
      expect(alpha(layer, 20, 120)).toBeGreaterThan(0);
      expect(alpha(wholeMip(store, store.shownMip('A', 'l1')), 2, 15)).toBeGreaterThan(0);
    },
  );

  it('keeps the tool, type and size of a stroke when they change during it', () => {
    engine.setTools({ brushType: 'pen' });
    engine.strokeStart(p(100, 700), false, noCell);
    engine.strokeMove(p(200, 700), false);
    engine.setTools({ tool: 'eraser', brushType: 'marker', brushSize: 60 });
    engine.strokeMove(p(300, 700), false);
    engine.strokeEnd();
    expect(undo.top?.label).toBe('brush');
    const col = [...Array(40).keys()].filter((i) => alpha(layer, 250, 680 + i) >= 128).length;
    expect(Math.abs(col - 8)).toBeLessThanOrEqual(1);
    // The next stroke takes the new settings.
    engine.strokeStart(p(250, 700), false, noCell);
    engine.strokeEnd();
    expect(undo.top?.label).toBe('eraser');
    expect(alpha(layer, 250, 700)).toBe(0);
  });
});

describe('a brush stroke going into its layer after the release', () => {
  const zigzag = [...Array(90).keys()].map((i) => p(10 + i * 6.5, 400 + ((i % 10) - 5) * 75));
  const raw = (canvas: HTMLCanvasElement) => [
    ...context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data,
  ];
  const copy = (canvas: HTMLCanvasElement) => {
    const c = createCanvas(canvas.width, canvas.height);
    context2d(c).drawImage(canvas, 0, 0);
    return c;
  };
  const whole = { x: 0, y: 0, w: page.w, h: page.h };

  // Ink of several colours under the stroke's path.
  function inkLayer(target: HTMLCanvasElement, into: PageRasterStore) {
    const ctx = context2d(target);
    for (let i = 0; i < 16; i++) {
      ctx.fillStyle = `rgba(${15 * i}, 120, ${240 - 15 * i}, ${0.2 + i / 25})`;
      ctx.fillRect((i * 97) % page.w, 200 + ((i * 151) % 400), 160, 130);
    }
    into.markDirty('A', 'l1', whole);
  }

  // The layer after compositing the whole overlay in one draw, with the brush's blend and opacity.
  function composedAtOnce(before: HTMLCanvasElement, overlay: HTMLCanvasElement, type: BrushTypeId) {
    const ctx = context2d(before);
    ctx.globalCompositeOperation = brushTypes[type].blend;
    ctx.globalAlpha = brushTypes[type].opacity;
    ctx.drawImage(overlay, 0, 0);
    return raw(before);
  }

  // The mip a store redraws at once over the stroke's parts from the finished layer.
  async function mipAtOnce(finished: HTMLCanvasElement, parts: readonly Rect[]) {
    const twin = new PageRasterStore(page);
    twin.registerPage('A', ['l1']);
    const target = await twin.getLayerCanvas('A', 'l1');
    inkLayer(target, twin);
    context2d(target).clearRect(0, 0, page.w, page.h);
    context2d(target).drawImage(finished, 0, 0);
    twin.markDirty('A', 'l1', whole, parts);
    return raw(wholeMip(twin, twin.getMip('A', 'l1')));
  }

  const cases: [BrushTypeId, string, () => Promise<unknown>, boolean?][] = [
    ['pen', 'the frames after it', () => caughtUp()],
    ['marker', 'the frames after it', () => caughtUp()],
    ['pencil', 'the frames after it', () => caughtUp()],
    // The screen showing the full-size layers: the stroke goes in at once, its mip later.
    ['marker', 'the frames after it, shown full size', () => caughtUp(), true],
    ['pencil', 'a reader of the layer', async () => void store.peekLayerCanvas('A', 'l1')],
    ['marker', 'a save', async () => void (await store.exportLayerBlob('A', 'l1'))],
    ['pen', 'an undo and a redo', async () => void ((await undo.undo()) && (await undo.redo()))],
    ['pencil', 'a switch to another page', async () => engine.setTarget('B', 'l1', null)],
    [
      'marker',
      'another stroke',
      async () => {
        engine.strokeStart(p(30, 800), false, noCell);
        engine.cancelStroke();
      },
    ],
  ];
  it.each(cases)(
    'leaves a %s stroke in its layer and mip as if put in at once, caught up by %s',
    async (type, _how, meanwhile, fullSize = false) => {
      await setup(['A', 'B']);
      engine.screenShowsLayers = fullSize;
      inkLayer(layer, store);
      const before = copy(layer);
      const later = vi.spyOn(store, 'markDirtyLater');
      const now = vi.spyOn(store, 'markDirty');
      engine.setTools({ brushType: type, brushSize: 9 });
      stroke(zigzag);
      expect(engine.settlingPageId).toBe('A');
      const overlay = copy(engine.overlay);
      const parts = (later.mock.calls[0] ?? now.mock.calls[0])[3]!;
      expect(parts.length).toBeGreaterThan(10);
      await meanwhile();
      await caughtUp();
      expect(overlayClear()).toBe(true);
      const finished = raw(layer);
      expect(finished).not.toEqual(raw(before));
      // The pencil's grain is laid on where the stroke goes in; other brushes are checked
      // against one draw of the whole overlay.
      if (!brushTypes[type].texture) expect(finished).toEqual(composedAtOnce(before, overlay, type));
      expect(raw(wholeMip(store, store.getMip('A', 'l1')))).toEqual(await mipAtOnce(layer, parts));
    },
  );
});

describe('eraser, undo and redo', () => {
  it('puts erased pixels back when the stroke is cancelled, with no undo entry', () => {
    context2d(layer).fillRect(0, 0, 300, 300);
    const before = pixels(layer, 0, 0, 300, 300);
    engine.setTools({ tool: 'eraser' });
    engine.strokeStart(p(50, 50), false, noCell);
    engine.strokeMove(p(200, 120), false);
    expect(alpha(layer, 100, 73)).toBe(0);
    engine.setTarget('A', 'l1', layer);
    expect(pixels(layer, 0, 0, 300, 300)).toEqual(before);
    expect(undo.canUndo).toBe(false);
    expect(engine.isStroking).toBe(false);
  });

  it.each(['undo', 'cancel'] as const)(
    'puts back the exact pixels of a long eraser stroke on %s',
    async (how) => {
      const ctx = context2d(layer);
      for (let i = 0; i < 12; i++) {
        ctx.fillStyle = `rgba(${20 * i}, 90, ${250 - 20 * i}, ${0.3 + i / 20})`;
        ctx.fillRect(30 + i * 35, 80 + ((i * 53) % 300), 120, 200);
      }
      store.markDirty('A', 'l1', { x: 0, y: 0, w: page.w, h: page.h });
      const before = pixels(layer, 0, 0, page.w, page.h);
      engine.setTools({ tool: 'eraser', eraserSize: 30 });
      const pts = [...Array(120).keys()].map((i) => p(40 + i * 4, 250 + Math.sin(i / 8) * 150));
      engine.strokeStart(pts[0], false, noCell);
      for (const pt of pts.slice(1)) engine.strokeMove(pt, false);
      if (how === 'cancel') {
        engine.cancelStroke();
        expect(undo.canUndo).toBe(false);
        expect(pixels(layer, 0, 0, page.w, page.h)).toEqual(before);
        return;
      }
      engine.strokeEnd();
      const after = pixels(layer, 0, 0, page.w, page.h);
      expect(after).not.toEqual(before);
      await undo.undo();
      expect(pixels(layer, 0, 0, page.w, page.h)).toEqual(before);
      await undo.redo();
      expect(pixels(layer, 0, 0, page.w, page.h)).toEqual(after);
    },
  );

  it.each([
    [
      'a zig-zag brush stroke across many tiles',
      'brush',
      [...Array(90).keys()].map((i) => p(20 + i * 6, 420 + ((i % 10) - 5) * 70)),
    ],
    [
      'a brush stroke along the page edges',
      'brush',
      [p(-20, 3), p(page.w + 20, 3), p(page.w - 2, page.h + 9), p(1, page.h - 1)],
    ],
    [
      'an eraser stroke along the right and bottom edges',
      'eraser',
      [p(page.w - 3, 40), p(page.w - 1, page.h - 2), p(30, page.h - 1)],
    ],
  ] as const)('undoes and redoes %s pixel for pixel', async (_name, tool, pts) => {
    const ctx = context2d(layer);
    for (let i = 0; i < 16; i++) {
      ctx.fillStyle = `rgba(${15 * i}, 120, ${240 - 15 * i}, ${0.2 + i / 25})`;
      ctx.fillRect((i * 97) % page.w, (i * 151) % page.h, 160, 130);
    }
    store.markDirty('A', 'l1', { x: 0, y: 0, w: page.w, h: page.h });
    const before = pixels(layer, 0, 0, page.w, page.h);
    engine.setTools({ tool, brushType: 'marker', brushSize: 9, eraserSize: 12 });
    stroke([...pts]);
    // Undone at once, while the stroke may still be going into the layer part by part.
    await undo.undo();
    expect(overlayClear()).toBe(true);
    expect(pixels(layer, 0, 0, page.w, page.h)).toEqual(before);
    await undo.redo();
    const after = pixels(layer, 0, 0, page.w, page.h);
    expect(after).not.toEqual(before);
    await undo.undo();
    expect(pixels(layer, 0, 0, page.w, page.h)).toEqual(before);
    await undo.redo();
    expect(pixels(layer, 0, 0, page.w, page.h)).toEqual(after);
  });

  it('undoes a brush stroke to the layer as it was when the stroke ended, after a change made during it', async () => {
    engine.strokeStart(p(50, 300), false, noCell);
    engine.strokeMove(p(400, 320), false);
    // A change of the layer while the pen is down, such as an undo by key.
    context2d(layer).fillStyle = '#2e7d32';
    context2d(layer).fillRect(100, 280, 200, 60);
    store.markDirty('A', 'l1', { x: 100, y: 280, w: 200, h: 60 });
    const changed = pixels(layer, 0, 0, page.w, page.h);
    engine.strokeMove(p(500, 330), false);
    engine.strokeEnd();
    await undo.undo();
    expect(pixels(layer, 0, 0, page.w, page.h)).toEqual(changed);
  });

  it('restores exact pixels on undo and redo after the page was evicted', async () => {
    await setup(['A', 'B', 'C']);
    context2d(layer).fillStyle = '#123456';
    context2d(layer).fillRect(0, 0, 200, 200);
    store.markDirty('A', 'l1', { x: 0, y: 0, w: 200, h: 200 });
    const beforeRegion = pixels(layer, 90, 90, 150, 150);
    engine.setTools({ brushType: 'marker' });
    stroke([p(100, 100), p(200, 200)]);
    const afterRegion = pixels(layer, 90, 90, 150, 150);
    expect(afterRegion).not.toEqual(beforeRegion);
    await store.getLayerCanvas('B', 'l1');
    await store.getLayerCanvas('C', 'l1');
    expect(store.peekLayerCanvas('A', 'l1')).toBeNull();
    expect(await undo.undo()).toBe(true);
    const woken = store.peekLayerCanvas('A', 'l1')!;
    expect(pixels(woken, 90, 90, 150, 150)).toEqual(beforeRegion);
    await store.getLayerCanvas('B', 'l1');
    await store.getLayerCanvas('C', 'l1');
    expect(await undo.redo()).toBe(true);
    expect(pixels(store.peekLayerCanvas('A', 'l1')!, 90, 90, 150, 150)).toEqual(afterRegion);
  });

  it('draws into the live canvas when its target canvas was released meanwhile', async () => {
    await setup(['A', 'B', 'C']);
    await store.getLayerCanvas('B', 'l1');
    await store.getLayerCanvas('C', 'l1');
    expect(store.peekLayerCanvas('A', 'l1')).toBeNull();
    const rev = store.contentRevision('A');
    stroke([p(100, 100), p(300, 100)]);
    await store.getLayerCanvas('A', 'l1');
    await new Promise((r) => setTimeout(r, 0));
    const live = store.peekLayerCanvas('A', 'l1')!;
    expect(alpha(live, 200, 100)).toBe(255);
    expect(undo.top?.label).toBe('brush');
    expect(store.contentRevision('A')).toBeGreaterThan(rev);
    expect(engine.target?.canvas).toBe(live);
  });

  it('keeps a stroke begun on a page shown before its canvas is live, and draws it once the page is live', async () => {
    await setup(['A', 'B', 'C']);
    await store.getLayerCanvas('B', 'l1');
    await store.getLayerCanvas('C', 'l1');
    engine.clearTarget();
    engine.setTarget('A', 'l1', store.peekLayerCanvas('A', 'l1'));
    stroke([p(100, 100), p(300, 100)]);
    const live = await store.getLayerCanvas('A', 'l1');
    engine.targetLive('A', 'l1', live);
    await new Promise((r) => setTimeout(r, 0));
    expect(alpha(live, 200, 100)).toBe(255);
    expect(undo.top?.label).toBe('brush');
  });

  it('draws a stroke whose page was stored meanwhile into that page, not into the page that reuses its canvas', async () => {
    await setup(['A', 'B', 'C', 'D']);
    engine.strokeStart(p(100, 100), false, noCell);
    engine.strokeMove(p(300, 100), false);
    await store.getLayerCanvas('B', 'l1');
    await store.getLayerCanvas('C', 'l1');
    await store.getLayerCanvas('D', 'l1');
    expect(store.peekLayerCanvas('D', 'l1')).toBe(layer);
    engine.strokeEnd();
    await store.getLayerCanvas('A', 'l1');
    await new Promise((r) => setTimeout(r, 0));
    expect(alpha(store.peekLayerCanvas('A', 'l1')!, 200, 100)).toBe(255);
    expect(await store.exportLayerBlob('D', 'l1')).toBeNull();
    expect(undo.top?.label).toBe('brush');
  });

  it('erases on the live canvas of a page made live again during the stroke', async () => {
    await setup(['A', 'B', 'C']);
    context2d(layer).fillRect(0, 0, 400, 400);
    store.markDirty('A', 'l1', { x: 0, y: 0, w: 400, h: 400 });
    await store.getLayerCanvas('B', 'l1');
    await store.getLayerCanvas('C', 'l1');
    engine.setTools({ tool: 'eraser' });
    engine.strokeStart(p(100, 100), false, noCell);
    await store.getLayerCanvas('A', 'l1');
    await new Promise((r) => setTimeout(r, 0));
    engine.strokeMove(p(300, 100), false);
    engine.strokeEnd();
    const live = store.peekLayerCanvas('A', 'l1')!;
    expect(alpha(live, 100, 100)).toBe(0);
    expect(alpha(live, 200, 100)).toBe(0);
    expect(alpha(live, 200, 200)).toBe(255);
    await undo.undo();
    expect(alpha(store.peekLayerCanvas('A', 'l1')!, 200, 100)).toBe(255);
  });
});

describe('line, shapes, text and fill', () => {
  it('draws a snapped line and shapes from their colours', () => {
    engine.setTools({ tool: 'line' });
    engine.strokeStart(p(100, 100), false, noCell);
    engine.strokeMove(p(300, 110), true);
    engine.strokeEnd();
    expect(alpha(layer, 250, 100)).toBe(255);
    expect(undo.top?.label).toBe('line');
    engine.setTools({ tool: 'shape', shapeStroke: null, shapeFill: '#00ff00' });
    engine.strokeStart(p(100, 300), false, noCell);
    engine.strokeMove(p(200, 400), false);
    engine.strokeEnd();
    expect(pixels(layer, 150, 350, 1, 1)).toEqual([0, 255, 0, 255]);
    expect(undo.top?.label).toBe('shape');
    engine.setTools({ shapeFill: null });
    const entries = undo.getVersion();
    engine.strokeStart(p(300, 300), false, noCell);
    engine.strokeMove(p(400, 400), false);
    engine.strokeEnd();
    expect(alpha(layer, 350, 350)).toBe(0);
    expect(undo.getVersion()).toBeGreaterThanOrEqual(entries);
  });

  it('stamps typed text as pixels, never as markup, and drops trailing space', () => {
    const before = document.body.innerHTML;
    engine.setTools({ textSize: 40 });
    engine.commitText(50, 600, '<img src=x onerror="window.hit=1">W  \n ');
    expect(document.body.innerHTML).toBe(before);
    expect((window as unknown as { hit?: number }).hit).toBeUndefined();
    expect(undo.top?.label).toBe('text');
    const ink = pixels(layer, 40, 590, 500, 60).filter((v, i) => i % 4 === 3 && v > 0).length;
    expect(ink).toBeGreaterThan(100);
    const versions = undo.getVersion();
    engine.commitText(50, 700, '  \n\t');
    expect(undo.getVersion()).toBe(versions);
  });

  it('fills the clicked cell only, the whole of it when empty', () => {
    engine.setTools({ tool: 'fill', penColor: '#0000ff' });
    const cell = { x: 100, y: 100, w: 50, h: 40 };
    engine.strokeStart(p(120, 120), false, () => cell);
    expect(pixels(layer, 100, 100, 1, 1)).toEqual([0, 0, 255, 255]);
    expect(pixels(layer, 149, 139, 1, 1)).toEqual([0, 0, 255, 255]);
    expect(alpha(layer, 150, 120)).toBe(0);
    expect(alpha(layer, 99, 120)).toBe(0);
    expect(undo.top?.label).toBe('fill');
    expect(engine.isStroking).toBe(false);
  });
});
