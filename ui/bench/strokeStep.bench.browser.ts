// Figures of the pen on a sheet at the default resolution (K = 8): the cost of one pointer
// event of a stroke (engine step, cached repaint of its damage, and the frame's raster) and
// of one frame of the render cache while the view pans or zooms, as shares of a 60 Hz frame.
// Prints figures; asserts nothing.

import { test } from 'vitest';
import { context2d, createCanvas } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { UndoManager } from '../model/undo';
import { DrawingEngine } from '../sheet/drawingEngine';
import { ViewportRenderCache, type RenderRequest } from '../sheet/renderCache';
import type { BrushTypeId } from '../sheet/brushes';

const frameMs = 1000 / 60;
const page = pagePixelSize(8);

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function report(label: string, times: number[]): void {
  const s = [...times].sort((a, b) => a - b);
  const med = percentile(s, 0.5);
  const p99 = percentile(s, 0.99);
  console.log(
    `${label}: median ${med.toFixed(3)} ms (${((med / frameMs) * 100).toFixed(1)} % of a frame), ` +
      `p99 ${p99.toFixed(3)} ms (${((p99 / frameMs) * 100).toFixed(1)} % of a frame)`,
  );
}

async function session() {
  const store = new PageRasterStore(page);
  store.registerPage('A', ['l1', 'l2']);
  const l1 = await store.getLayerCanvas('A', 'l1');
  const l2 = await store.getLayerCanvas('A', 'l2');
  const ctx = context2d(l1);
  ctx.fillStyle = '#1a237e';
  for (let i = 0; i < 40; i++) ctx.fillRect((i * 977) % page.w, (i * 1543) % page.h, 300, 40);
  store.markDirty('A', 'l1', { x: 0, y: 0, w: page.w, h: page.h });
  const engine = new DrawingEngine(store, new UndoManager(), createCanvas(page.w, page.h));
  engine.setTarget('A', 'l1', l1);
  return { store, engine, l1, l2 };
}

const stageW = 1920;
const stageH = 1080;

for (const [brush, tool] of [
  ['pen', 'brush'],
  ['pencil', 'brush'],
  ['gpen', 'brush'],
  ['pen', 'eraser'],
] as const) {
  test(`one pointer event of a ${tool === 'eraser' ? 'eraser' : brush} stroke at K = 8`, async () => {
    const { engine, l1, l2 } = await session();
    engine.setTools({ brushType: brush as BrushTypeId, tool: tool });
    const cache = new ViewportRenderCache();
    const stage = document.createElement('canvas');
    stage.width = stageW;
    stage.height = stageH;
    const sctx = context2d(stage);
    const cam = { x: 1200, y: 1500, scale: 1 };
    const visible = { x: cam.x, y: cam.y, w: stageW, h: stageH };
    const request = (damage: RenderRequest['damage']): RenderRequest => ({
      width: stageW,
      height: stageH,
      transform: new DOMMatrix(),
      cam,
      visible,
      sources: [
        { canvas: l1, f: 1, alpha: 1 },
        { canvas: l2, f: 1, alpha: 1 },
        { canvas: engine.overlay, f: 1, alpha: engine.overlayAlpha },
      ],
      key: 'A/l1:100:1/l2:100:1',
      damage,
      moving: false,
    });
    cache.render(request('all'));
    const times: number[] = [];
    for (let s = 0; s < 6; s++) {
      const y0 = cam.y + 150 + s * 150;
      engine.strokeStart({ x: cam.x + 100, y: y0, pressure: 1 }, false, () => null);
      for (let i = 1; i <= 250; i++) {
        const t0 = performance.now();
        engine.strokeMove({ x: cam.x + 100 + i * 6, y: y0 + Math.sin(i / 9) * 40, pressure: 0.8 }, false);
        const result = cache.render(request(engine.takeDamage()));
        sctx.drawImage(result.canvas, 0, 0);
        // Reading one pixel makes the canvas raster everything drawn so far.
        sctx.getImageData(0, 0, 1, 1);
        times.push(performance.now() - t0);
      }
      engine.strokeEnd();
      cache.render(request('all'));
    }
    report(`${tool === 'eraser' ? 'eraser' : brush} step (move + cached repaint + raster)`, times);
    cache.dispose();
  });
}

// A moving view: panning keeps the scale, zooming changes it on every frame.
test('one cached frame while the view moves at K = 8', async () => {
  const { l1, l2 } = await session();
  for (const [w, h, scale, zoom] of [
    [1920, 1080, 0.3, false],
    [1920, 1080, 1, false],
    [3840, 2160, 1, false],
    [1920, 1080, 0.3, true],
  ] as const) {
    const cache = new ViewportRenderCache();
    const frameAt = (i: number, moving: boolean) => {
      const cam = zoom
        ? { x: 500, y: 800, scale: scale * (1 + (i % 40) / 100) }
        : { x: 500 + i * 7, y: 800 + i * 3, scale };
      const visible = {
        x: cam.x,
        y: cam.y,
        w: Math.min(page.w - cam.x, w / scale),
        h: Math.min(page.h - cam.y, h / scale),
      };
      const result = cache.render({
        width: w,
        height: h,
        transform: new DOMMatrix(),
        cam,
        visible,
        sources: [
          { canvas: l1, f: 1, alpha: 1 },
          { canvas: l2, f: 1, alpha: 1 },
        ],
        key: 'A',
        damage: null,
        moving,
      });
      context2d(result.canvas).getImageData(0, 0, 1, 1);
    };
    // The view is still before it moves, as on the stage.
    frameAt(0, false);
    const times: number[] = [];
    for (let i = 1; i <= 120; i++) {
      const t0 = performance.now();
      frameAt(i, true);
      times.push(performance.now() - t0);
    }
    report(`${zoom ? 'zoom' : 'pan'} frame ${w}×${h} at scale ${scale}`, times);
    cache.dispose();
  }
});
