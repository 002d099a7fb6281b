import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { context2d, createCanvas } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { createCut, createPage, createProject, type Page, type Project } from '../model/records';
import { UndoManager } from '../model/undo';
import { fitCamera, mipScaleLimit, zoomAt } from './camera';
import { DrawingEngine } from './drawingEngine';
import { SheetStage, type SheetStageHandle, type SheetStageProps } from './SheetStage';
import { footerHeight, scrollbarSize } from './StageFooter';
import { ViewportRenderCache, type RenderRequest } from './renderCache';

const W = 600;
const H = 800;
const page = pagePixelSize(1);

let host: HTMLDivElement;
let root: Root;
let project: Project;
let store: PageRasterStore;
let undo: UndoManager;
let engine: DrawingEngine;
let layer: HTMLCanvasElement;
let handle: SheetStageHandle | null;

const frames = (n = 2) =>
  new Promise<void>((resolve) => {
    const step = (k: number) => (k === 0 ? resolve() : requestAnimationFrame(() => step(k - 1)));
    step(n);
  });

async function mount(over: Partial<SheetStageProps> = {}) {
  const pageRec = project.sheet.pages[0];
  const props: SheetStageProps = {
    store,
    engine,
    project,
    page: pageRec,
    pageReadyTick: 0,
    tool: engine.tools.getState().tool,
    eraserSize: engine.tools.getState().eraserSize,
    zoomDir: 'in',
    selectedRow: null,
    editing: null,
    ref: (h) => {
      handle = h;
    },
    ...over,
  };
  await act(async () => root.render(<SheetStage {...props} />));
  await frames(3);
}

// The client position of a page pixel while the stage shows its automatic fit.
function client(x: number, y: number) {
  const cam = fitCamera(W - scrollbarSize, H - footerHeight, page.w, page.h);
  const r = host.querySelector('canvas')!.getBoundingClientRect();
  return { x: r.left + (x - cam.x) * cam.scale, y: r.top + (y - cam.y) * cam.scale };
}

const alpha = (x: number, y: number) => context2d(layer).getImageData(x, y, 1, 1).data[3];
const layerInk = () =>
  context2d(layer)
    .getImageData(0, 0, page.w, page.h)
    .data.some((v, i) => i % 4 === 3 && v > 0);

beforeEach(async () => {
  project = createProject('Stage test', 30, '16:9', 1);
  store = new PageRasterStore(page);
  const p0 = project.sheet.pages[0];
  store.registerPage(
    p0.id,
    p0.layers.map((l) => l.id),
  );
  undo = new UndoManager();
  engine = new DrawingEngine(store, undo, createCanvas(page.w, page.h));
  layer = await store.getLayerCanvas(p0.id, p0.layers[0].id);
  engine.setTarget(p0.id, p0.layers[0].id, layer);
  host = document.createElement('div');
  host.style.cssText = `position:fixed;left:0;top:0;width:${W}px;height:${H}px`;
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

describe('sheet stage input', () => {
  it('draws a mouse stroke into the layer and shows it on the stage', async () => {
    await mount();
    const a = client(150, 170);
    const b = client(300, 170);
    await commands.dispatchPointer([
      { type: 'mouseMoved', x: a.x, y: a.y },
      { type: 'mousePressed', x: a.x, y: a.y },
      { type: 'mouseMoved', x: (a.x + b.x) / 2, y: a.y },
      { type: 'mouseMoved', x: b.x, y: b.y },
      { type: 'mouseReleased', x: b.x, y: b.y },
    ]);
    await frames();
    expect(alpha(225, 170)).toBe(255);
    expect(undo.top?.label).toBe('brush');
    expect(handle!.sampleColor(client(225, 170).x, client(225, 170).y)).toBe('#e53935');
    expect(handle!.sampleColor(client(225, 215).x, client(225, 215).y)).toBe('#fdfdfb');
    expect(handle!.sampleColor(-5, -5)).toBeNull();
  });

  it.each(['brush', 'eraser'] as const)(
    'shows a stroke of the %s region by region exactly as a whole redraw shows it',
    async (tool) => {
      const p0 = project.sheet.pages[0];
      project.cuts.push({ ...createCut(p0.id, 1), action: 'Walks in from the left', scene: 'S1' });
      const ctx = context2d(layer);
      ctx.fillStyle = 'rgba(20, 60, 160, 0.7)';
      ctx.fillRect(100, 100, 400, 300);
      store.markDirty(p0.id, p0.layers[0].id, { x: 0, y: 0, w: page.w, h: page.h });
      engine.setTools({ tool });
      await mount({ tool, selectedRow: 1 });
      const stagePixels = () => {
        const c = host.querySelector('canvas')!;
        return [...c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data];
      };
      const path = [...Array(12).keys()].map((i) => client(140 + i * 30, 230 + Math.floor(i / 6) * 25));
      const mid = path[3];
      const untouched = handle!.sampleColor(mid.x, mid.y);
      await commands.dispatchPointer([
        { type: 'mouseMoved', x: path[0].x, y: path[0].y },
        { type: 'mousePressed', x: path[0].x, y: path[0].y },
        ...path.slice(1).map((c) => ({ type: 'mouseMoved' as const, x: c.x, y: c.y, waitMs: 20 })),
      ]);
      await frames();
      expect(handle!.sampleColor(mid.x, mid.y)).not.toBe(untouched);
      const during = stagePixels();
      handle!.scheduleRender();
      await frames();
      expect(during).toEqual(stagePixels());
      const end = path[path.length - 1];
      await commands.dispatchPointer([{ type: 'mouseReleased', x: end.x, y: end.y }]);
      await frames();
      const after = stagePixels();
      handle!.scheduleRender();
      await frames();
      expect(after).toEqual(stagePixels());
    },
  );

  it.each([0, 20])(
    'leaves nothing of the last frame when the page fills the view, rotated by %d°',
    async (degrees) => {
      await mount();
      handle!.setZoomPercent(400);
      handle!.setRotation(degrees);
      await frames();
      const c = host.querySelector('canvas')!;
      const ctx = c.getContext('2d')!;
      ctx.fillStyle = '#ff00ff';
      ctx.fillRect(0, 0, c.width, c.height);
      handle!.scheduleRender();
      await frames();
      const data = ctx.getImageData(0, 0, c.width, c.height).data;
      let stale = 0;
      for (let i = 0; i < data.length; i += 4)
        if (data[i + 3] !== 255 || (data[i] === 255 && data[i + 1] === 0 && data[i + 2] === 255)) stale++;
      expect(stale).toBe(0);
    },
  );

  it('opens the cell editor on a quick tap of a text cell and draws nothing', async () => {
    const onFieldClick = vi.fn();
    const onRowPointer = vi.fn();
    await mount({ onFieldClick, onRowPointer });
    const c = client(400, 450);
    await commands.dispatchPointer([
      { type: 'mousePressed', x: c.x, y: c.y },
      { type: 'mouseReleased', x: c.x + 1, y: c.y },
    ]);
    await frames();
    expect(onRowPointer).toHaveBeenCalledWith(2);
    expect(onFieldClick).toHaveBeenCalledWith(2, 'action');
    expect(layerInk()).toBe(false);
    expect(undo.canUndo).toBe(false);
    // The same tap on the picture cell draws a dot.
    const d = client(200, 450);
    await commands.dispatchPointer([
      { type: 'mousePressed', x: d.x, y: d.y },
      { type: 'mouseReleased', x: d.x, y: d.y },
    ]);
    expect(onFieldClick).toHaveBeenCalledTimes(1);
    expect(layerInk()).toBe(true);
  });

  it('passes pen pressure to the G-pen', async () => {
    engine.setTools({ brushType: 'gpen', brushSize: 28 });
    await mount();
    const c = client(200, 170);
    await commands.dispatchPointer([
      { type: 'mouseMoved', x: c.x, y: c.y, pointerType: 'pen', force: 0.5, button: 'none' },
      { type: 'mousePressed', x: c.x, y: c.y, pointerType: 'pen', force: 0.5 },
      { type: 'mouseReleased', x: c.x, y: c.y, pointerType: 'pen' },
    ]);
    const row = context2d(layer).getImageData(0, Math.round(170), page.w, 1).data;
    let width = 0;
    for (let i = 3; i < row.length; i += 4) if (row[i] >= 128) width++;
    // 0.3 × 28 × 0.5 = 4.2 px radius; a mouse (pressure 1) would give 8.4.
    expect(Math.abs(width - 8.4)).toBeLessThanOrEqual(1.5);
  });

  it('zooms about the pointer with the wheel and ends the automatic fit', async () => {
    const scales: number[] = [];
    await mount({ onScaleChange: (s) => scales.push(s) });
    const canvas = host.querySelector('canvas')!;
    const c = client(300, 400);
    canvas.dispatchEvent(
      new WheelEvent('wheel', { deltaY: -100, clientX: c.x, clientY: c.y, bubbles: true, cancelable: true }),
    );
    const last = scales[scales.length - 1];
    expect(last / scales[scales.length - 2]).toBeCloseTo(1.1);
    // The page point under the pointer stayed there: a click at the same place inks it.
    await commands.dispatchPointer([
      { type: 'mousePressed', x: c.x, y: c.y },
      { type: 'mouseReleased', x: c.x, y: c.y },
    ]);
    expect(alpha(300, 400)).toBe(255);
    await act(async () => handle!.zoomBy(100));
    expect(scales[scales.length - 1]).toBe(4);
  });

  it.each([
    ['Enter applies', '{Enter}', 3],
    ['Escape reverts', '{Escape}', null],
  ] as const)('zoom field: 300 typed, then %s', async (_name, key, expected) => {
    const scales: number[] = [];
    await mount({ onScaleChange: (s) => scales.push(s) });
    const fitted = scales[scales.length - 1];
    const field = host.querySelector<HTMLInputElement>('input[aria-label]')!;
    field.focus();
    await userEvent.keyboard('{Control>}a{/Control}300');
    await userEvent.keyboard(key);
    await frames();
    expect(scales[scales.length - 1]).toBe(expected ?? fitted);
    expect(document.activeElement).not.toBe(field);
  });

  it('hands an image dropped on the action cell of row 2 to the row', async () => {
    const onImageDrop = vi.fn();
    await mount({ onImageDrop });
    const stage = host.firstElementChild as HTMLElement;
    const c = client(400, 450);
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array([137, 80, 78, 71])], 'ref.png', { type: 'image/png' }));
    await act(async () => {
      stage.dispatchEvent(
        new DragEvent('dragover', {
          dataTransfer: dt,
          clientX: c.x,
          clientY: c.y,
          bubbles: true,
          cancelable: true,
        }),
      );
    });
    await act(async () => {
      stage.dispatchEvent(
        new DragEvent('drop', {
          dataTransfer: dt,
          clientX: c.x,
          clientY: c.y,
          bubbles: true,
          cancelable: true,
        }),
      );
    });
    await vi.waitFor(() => expect(onImageDrop).toHaveBeenCalled());
    expect(onImageDrop.mock.calls[0][0]).toBe(2);
    expect(onImageDrop.mock.calls[0][1]).toMatch(/^data:image\/png;base64,/);
    expect(onImageDrop.mock.calls[0][2]).toBe('ref.png');
  });

  it('stamps the text box on the next press on the sheet without opening a second one', async () => {
    engine.setTools({ tool: 'text' });
    await mount({ tool: 'text' });
    const c = client(200, 170);
    await commands.dispatchPointer([
      { type: 'mousePressed', x: c.x, y: c.y },
      { type: 'mouseReleased', x: c.x, y: c.y },
    ]);
    await frames();
    const box = host.querySelector('textarea')!;
    expect(box).not.toBeNull();
    expect(document.activeElement).toBe(box);
    await act(async () => {
      const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
      set.call(box, '<b>Hi</b>');
      box.dispatchEvent(new Event('input', { bubbles: true }));
    });
    const d = client(300, 300);
    await commands.dispatchPointer([
      { type: 'mousePressed', x: d.x, y: d.y },
      { type: 'mouseReleased', x: d.x, y: d.y },
    ]);
    await frames();
    expect(host.querySelectorAll('textarea')).toHaveLength(0);
    expect(host.querySelector('b')).toBeNull();
    expect(undo.top?.label).toBe('text');
    expect(layerInk()).toBe(true);
  });
});

// Shows the first page of a project at a resolution whose fitted view draws the layers from
// their mips; the other pages are only in the store. Answers the fitted camera.
async function mountLargePage(others: Page[] = []) {
  const big = pagePixelSize(4);
  project = createProject('Stage test', 30, '16:9', 4);
  const p0 = project.sheet.pages[0];
  store = new PageRasterStore(big);
  for (const p of [p0, ...others])
    store.registerPage(
      p.id,
      p.layers.map((l) => l.id),
    );
  engine = new DrawingEngine(store, undo, createCanvas(big.w, big.h));
  layer = await store.getLayerCanvas(p0.id, p0.layers[0].id);
  engine.setTarget(p0.id, p0.layers[0].id, layer);
  await mount();
  const cam = fitCamera(W - scrollbarSize, H - footerHeight, big.w, big.h);
  expect(cam.scale).toBeLessThan(mipScaleLimit);
  return cam;
}

describe('sheet stage after a stroke', () => {
  it.each([
    ['the fitted view (mips)', null],
    ['100 % (full-size layers)', 100],
  ] as const)(
    'keeps a released stroke on screen in every frame while it goes into the layer, at %s',
    async (_view, percent) => {
      const fitted = await mountLargePage();
      let cam = fitted;
      if (percent) {
        handle!.setZoomPercent(percent);
        await frames();
        const c = { x: (W - scrollbarSize) / 2, y: (H - footerHeight) / 2 };
        cam = zoomAt(fitted, percent / 100 / fitted.scale, c.x, c.y, 0, Infinity);
      }
      const r = host.querySelector('canvas')!.getBoundingClientRect();
      const at = (q: { x: number; y: number }) =>
        handle!.sampleColor(r.left + (q.x - cam.x) * cam.scale, r.top + (q.y - cam.y) * cam.scale);
      // A zig-zag through well over a hundred tiles, ending in the middle of the page, where
      // the points sampled lie: their parts go into the layer last.
      const mid = { x: store.pagePx.w / 2, y: store.pagePx.h / 2 };
      const pts = [
        ...[...Array(80).keys()].map((i) => ({ x: 100 + i * 27, y: 400 + (i % 2) * 2600, pressure: 1 })),
        ...[-150, 0, 150, 0].map((dx, i) => ({ x: mid.x + dx, y: mid.y + (i % 2) * 120, pressure: 1 })),
      ];
      const ends = pts.slice(-4, -1).map((q, i) => ({
        x: (q.x + pts[pts.length - 3 + i].x) / 2,
        y: (q.y + pts[pts.length - 3 + i].y) / 2,
      }));
      const paper = at(ends[0]);
      engine.setTools({ brushType: 'pen', brushSize: 60 });
      engine.strokeStart(pts[0], false, () => null);
      for (const q of pts.slice(1)) engine.strokeMove(q, false);
      await frames();
      expect(ends.map(at).every((c) => c !== paper)).toBe(true);
      engine.strokeEnd();
      const shown: (string | null)[] = [];
      while (engine.settlingPageId) {
        await frames(1);
        shown.push(...ends.map(at));
      }
      await frames();
      shown.push(...ends.map(at));
      expect(shown.filter((c) => c === paper)).toEqual([]);
    },
  );

  it('shows each pixel of a released marker stroke as before or as after it went in, never both, at 100 %', async () => {
    const fitted = await mountLargePage();
    handle!.setZoomPercent(100);
    await frames();
    const c = { x: (W - scrollbarSize) / 2, y: (H - footerHeight) / 2 };
    const cam = zoomAt(fitted, 1 / fitted.scale, c.x, c.y, 0, Infinity);
    const r = host.querySelector('canvas')!.getBoundingClientRect();
    const at = (q: { x: number; y: number }) =>
      handle!.sampleColor(r.left + (q.x - cam.x) * cam.scale, r.top + (q.y - cam.y) * cam.scale);
    // Steep strokes through well over a hundred tiles, a score of them across the view: the
    // points sampled are where they cross its middle row, over paper.
    const pts = [...Array(80).keys()].map((i) => ({ x: 100 + i * 27, y: 400 + (i % 2) * 2600, pressure: 1 }));
    const mid = store.pagePx.h / 2;
    const crossings = pts.slice(1).flatMap((q, i) => {
      const x = pts[i].x + ((mid - pts[i].y) / (q.y - pts[i].y)) * (q.x - pts[i].x);
      return Math.abs(x - (cam.x + c.x)) < c.x - 20 ? [{ x, y: mid }] : [];
    });
    expect(crossings.length).toBeGreaterThan(10);
    engine.setTools({ brushType: 'marker', brushSize: 18 });
    engine.strokeStart(pts[0], false, () => null);
    for (const q of pts.slice(1)) engine.strokeMove(q, false);
    await frames();
    const before = crossings.map(at);
    engine.strokeEnd();
    const shown: (string | null)[][] = [];
    while (engine.settlingPageId) {
      await frames(1);
      shown.push(crossings.map(at));
    }
    await frames();
    const after = crossings.map(at);
    const odd = shown.flatMap((colours) =>
      colours.filter((colour, k) => colour !== before[k] && colour !== after[k]),
    );
    expect(odd).toEqual([]);
  });
  it.each([
    ['from the fitted view to 100 %', null, 100],
    ['from 100 % to the fitted view', 100, null],
  ] as const)(
    'shows a released stroke whole when the view changes %s while it settles',
    async (_change, from, to) => {
      const fitted = await mountLargePage();
      const c = { x: (W - scrollbarSize) / 2, y: (H - footerHeight) / 2 };
      const camAt = (percent: number | null) =>
        percent ? zoomAt(fitted, percent / 100 / fitted.scale, c.x, c.y, 0, Infinity) : fitted;
      if (from) {
        handle!.setZoomPercent(from);
        await frames();
      }
      // Marker strokes, whose overlapping parts would show darker, across the middle of the
      // page (inside the view at 100 %).
      const mid = { x: store.pagePx.w / 2, y: store.pagePx.h / 2 };
      const pts = [...Array(12).keys()].map((i) => ({
        x: mid.x - 198 + i * 36,
        y: mid.y - 200 + (i % 2) * 400,
        pressure: 1,
      }));
      const samples = pts.slice(1).map((q, i) => ({ x: (q.x + pts[i].x) / 2, y: mid.y }));
      engine.setTools({ brushType: 'marker', brushSize: 40 });
      engine.strokeStart(pts[0], false, () => null);
      for (const q of pts.slice(1)) engine.strokeMove(q, false);
      await frames();
      engine.strokeEnd();
      if (to) handle!.setZoomPercent(to);
      else handle!.fit();
      const cam = camAt(to);
      const r = host.querySelector('canvas')!.getBoundingClientRect();
      const at = (q: { x: number; y: number }) =>
        handle!.sampleColor(r.left + (q.x - cam.x) * cam.scale, r.top + (q.y - cam.y) * cam.scale);
      const shown: (string | null)[][] = [];
      for (let i = 0; i < 4 || engine.settlingPageId; i++) {
        await frames(1);
        shown.push(samples.map(at));
      }
      await frames();
      const after = samples.map(at);
      expect(after.every((colour) => colour !== null)).toBe(true);
      expect(shown.filter((colours) => colours.some((colour, k) => colour !== after[k]))).toEqual([]);
    },
  );
});

describe('sheet stage over the mips', () => {
  // A mark put on the stage by hand stays until the stage draws over it.
  const marks = (cam: { x: number; y: number; scale: number }) => {
    const stage = host.querySelector('canvas')!;
    const R = stage.width / stage.clientWidth;
    // Page pixel (400, 400) on the stage, device pixels.
    const at = { x: Math.round((400 - cam.x) * cam.scale * R), y: Math.round((400 - cam.y) * cam.scale * R) };
    return {
      mark() {
        const ctx = context2d(stage);
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.fillStyle = '#ff00ff';
        ctx.fillRect(0, 0, stage.width, stage.height);
        ctx.restore();
      },
      marked: () => context2d(stage).getImageData(at.x, at.y, 1, 1).data.join() === '255,0,255,255',
    };
  };

  it("redraws for a change on the shown page but not for another page's", async () => {
    const p1 = createPage(1);
    const { mark, marked } = marks(await mountLargePage([p1]));
    const [p0] = project.sheet.pages;
    const ink = async (pageId: string, layerId: string) => {
      const canvas = await store.getLayerCanvas(pageId, layerId);
      const rect = { x: 200, y: 200, w: 400, h: 400 };
      context2d(canvas).fillRect(rect.x, rect.y, rect.w, rect.h);
      store.markDirty(pageId, layerId, rect);
    };

    mark();
    await ink(p1.id, p1.layers[0].id);
    await frames(3);
    expect(marked()).toBe(true);

    await ink(p0.id, p0.layers[0].id);
    await frames(3);
    expect(marked()).toBe(false);
  });

  it("redraws for the project's cuts on the shown page and their numbers, not for another page's", async () => {
    // While a project opens, each page's ink makes its cuts as its pictures come in.
    const { mark, marked } = marks(await mountLargePage());
    const [p0, p1] = [project.sheet.pages[0], createPage(1)];
    const shownCut = { ...createCut(p0.id, 0), scene: 'S1' };
    const steps: [string, Project['cuts'], boolean][] = [
      ["another page's cut", [shownCut, createCut(p1.id, 0)], true],
      ["another page's cut changed", [shownCut, { ...createCut(p1.id, 0), scene: 'S9' }], true],
      ['a cut of the shown page changed', [{ ...shownCut, scene: 'S2' }], false],
      ['a cut before it, which numbers it again', [createCut(p1.id, 0), { ...shownCut, scene: 'S2' }], false],
    ];
    await mount({ project: { ...project, cuts: [shownCut] } });
    for (const [what, cuts, kept] of steps) {
      mark();
      await mount({ project: { ...project, cuts } });
      await frames(3);
      expect([what, marked()]).toEqual([what, kept]);
    }
  });
});

describe('render cache', () => {
  it.each([
    ['a layer', 1],
    ['a mip', 1 / 8],
  ])('gives after a damaged repaint of %s the same frame as a fresh paint', (_, share) => {
    const src = createCanvas(Math.ceil(page.w * share), Math.ceil(page.h * share));
    const f = src.width / page.w;
    const sctx = context2d(src);
    sctx.scale(f, f);
    sctx.fillStyle = '#204080';
    sctx.fillRect(50, 50, 200, 100);
    const rot = new DOMMatrix().translate(300, 200).rotate(17).translate(-300, -200).scale(1.5);
    const q = (damage: RenderRequest['damage']): RenderRequest => ({
      width: 640,
      height: 480,
      transform: rot,
      cam: { x: 10, y: 20, scale: 0.8 },
      visible: { x: 0, y: 0, w: page.w, h: page.h },
      sources: [{ canvas: src, f, alpha: 0.7 }],
      key: `p/l:70:${f}`,
      damage,
      moving: false,
    });
    const cached = new ViewportRenderCache();
    cached.render(q('all'));
    sctx.fillStyle = '#e53935';
    sctx.beginPath();
    sctx.arc(220, 140, 30, 0, Math.PI * 2);
    sctx.fill();
    const a = cached.render(q({ x: 190, y: 110, w: 60, h: 60 }));
    const fresh = new ViewportRenderCache().render(q('all'));
    const px = (c: HTMLCanvasElement) => [...context2d(c).getImageData(0, 0, 640, 480).data];
    expect(px(a.canvas)).toEqual(px(fresh.canvas));
  });

  it('moves a panned frame by whole pixels, paints what comes into view and the damage, then a still frame as a fresh one', () => {
    const src = createCanvas(page.w, page.h);
    const sctx = context2d(src);
    const grad = sctx.createLinearGradient(0, 0, page.w, page.h);
    grad.addColorStop(0, 'rgba(200, 30, 60, 0.9)');
    grad.addColorStop(1, 'rgba(20, 90, 240, 0.4)');
    sctx.fillStyle = grad;
    sctx.fillRect(0, 0, page.w, page.h);
    const q = (
      x: number,
      y: number,
      moving: boolean,
      damage: RenderRequest['damage'] = null,
    ): RenderRequest => ({
      width: 640,
      height: 480,
      transform: new DOMMatrix().scale(1.5),
      cam: { x, y, scale: 0.8 },
      visible: { x: Math.floor(x), y: Math.floor(y), w: page.w - Math.floor(x), h: page.h - Math.floor(y) },
      sources: [{ canvas: src, f: 1, alpha: 0.8 }],
      key: 'p/l:80:1',
      damage,
      moving,
    });
    const px = (c: HTMLCanvasElement) => [...context2d(c).getImageData(0, 0, 640, 480).data];
    const cache = new ViewportRenderCache();
    cache.render(q(40, 60, false));
    // 5 page pixels at 0.8 × 1.5 are 6 device pixels.
    const moved = cache.render(q(45, 55, true));
    expect(moved.coarse).toBe(true);
    expect(px(moved.canvas)).toEqual(px(new ViewportRenderCache().render(q(45, 55, false)).canvas));
    sctx.fillStyle = '#101010';
    sctx.fillRect(200, 200, 30, 30);
    const damaged = cache.render(q(50, 50, true, { x: 200, y: 200, w: 30, h: 30 }));
    expect(px(damaged.canvas)).toEqual(px(new ViewportRenderCache().render(q(50, 50, false)).canvas));
    // A part-pixel pan is shown rounded; the still frame after it is exact.
    cache.render(q(50.3, 49.6, true));
    const still = cache.render(q(50.3, 49.6, false));
    expect(still.coarse).toBe(false);
    expect(px(still.canvas)).toEqual(px(new ViewportRenderCache().render(q(50.3, 49.6, false)).canvas));
    cache.dispose();
  });

  it('draws a large moving frame coarse and a still one sharp', () => {
    const cache = new ViewportRenderCache();
    const q = (moving: boolean): RenderRequest => ({
      width: 3840,
      height: 2160,
      transform: new DOMMatrix(),
      cam: { x: 0, y: 0, scale: 1 },
      visible: { x: 0, y: 0, w: page.w, h: page.h },
      sources: [],
      key: 'k',
      damage: null,
      moving,
    });
    const moving = cache.render(q(true));
    expect(moving.coarse).toBe(true);
    expect(moving.w).toBe(Math.ceil(3840 * Math.sqrt(2_500_000 / (3840 * 2160))));
    expect(cache.render(q(false)).coarse).toBe(false);
    cache.dispose();
  });
});
