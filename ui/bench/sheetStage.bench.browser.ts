// Figures of the whole sheet stage at the default resolution (K = 8) on a 1920 × 1080
// stage: the cost of one frame (paper, frame, texts, cached layers, and the raster) while
// the view pans at two zooms, and while a pen stroke runs, as shares of a 60 Hz frame.
// Prints figures; asserts nothing.

import { test } from 'vitest';
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { context2d, createCanvas } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { createCut, createProject } from '../model/records';
import { UndoManager } from '../model/undo';
import { DrawingEngine } from '../sheet/drawingEngine';
import { SheetStage, type SheetStageHandle } from '../sheet/SheetStage';

const frameMs = 1000 / 60;
const page = pagePixelSize(8);

function report(label: string, times: number[]): void {
  const s = [...times].sort((a, b) => a - b);
  const at = (p: number) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  const share = (ms: number) => `${ms.toFixed(3)} ms (${((ms / frameMs) * 100).toFixed(1)} % of a frame)`;
  console.log(`${label}: median ${share(at(0.5))}, p99 ${share(at(0.99))}`);
}

test('one frame of the sheet stage while panning and drawing at K = 8', async () => {
  const project = createProject('Bench', 24, '16:9', 8);
  const p0 = project.sheet.pages[0];
  for (let row = 0; row < 5; row++) {
    project.cuts.push({
      ...createCut(p0.id, row),
      action: 'A long action text that wraps over lines',
      dialogue: 'Dialogue',
      scene: `S${row}`,
    });
  }
  const store = new PageRasterStore(page);
  store.registerPage(
    p0.id,
    p0.layers.map((l) => l.id),
  );
  const layers = await Promise.all(p0.layers.map((l) => store.getLayerCanvas(p0.id, l.id)));
  const ctx = context2d(layers[0]);
  ctx.fillStyle = '#1a237e';
  for (let i = 0; i < 40; i++) ctx.fillRect((i * 977) % page.w, (i * 1543) % page.h, 300, 40);
  store.markDirty(p0.id, p0.layers[0].id, { x: 0, y: 0, w: page.w, h: page.h });
  const engine = new DrawingEngine(store, new UndoManager(), createCanvas(page.w, page.h));
  engine.setTarget(p0.id, p0.layers[0].id, layers[0]);

  // Every animation frame the stage asks for is timed, raster included.
  const times: number[] = [];
  let timing = false;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) =>
    raf((t) => {
      const t0 = performance.now();
      cb(t);
      canvas()?.getContext('2d')?.getImageData(0, 0, 1, 1);
      if (timing) times.push(performance.now() - t0);
    });
  const frame = () => new Promise<void>((r) => raf(() => raf(() => r())));

  const host = document.createElement('div');
  host.style.cssText = 'position:fixed;left:0;top:0;width:1920px;height:1080px';
  document.body.append(host);
  const root = createRoot(host);
  let handle: SheetStageHandle | null = null;
  const canvas = () => host.querySelector('canvas');
  await act(async () =>
    root.render(
      createElement(SheetStage, {
        ref: (h: SheetStageHandle | null) => {
          handle = h;
        },
        store,
        engine,
        project,
        page: p0,
        pageReadyTick: 0,
        tool: 'brush',
        eraserSize: 24,
        zoomDir: 'in',
        selectedRow: null,
        editing: null,
      }),
    ),
  );
  await frame();
  const send = (type: string, x: number, y: number, button: number, buttons: number) =>
    canvas()!.dispatchEvent(
      new PointerEvent(type, {
        bubbles: true,
        clientX: x,
        clientY: y,
        button,
        buttons,
        pointerId: 1,
        pointerType: 'mouse',
      }),
    );

  for (const zoom of [100, 30]) {
    handle!.setZoomPercent(zoom);
    await frame();
    times.length = 0;
    timing = true;
    send('pointerdown', 960, 540, 1, 4);
    for (let i = 1; i <= 120; i++) {
      send('pointermove', 960 - i * 3, 540 - i * 2, -1, 4);
      await frame();
    }
    send('pointerup', 960 - 360, 540 - 240, 1, 0);
    timing = false;
    await new Promise((r) => setTimeout(r, 300));
    report(`stage frame while panning at ${zoom} %`, times);
  }

  handle!.setZoomPercent(100);
  await frame();
  for (const brush of ['pen', 'gpen'] as const) {
    engine.setTools({ brushType: brush });
    times.length = 0;
    timing = true;
    send('pointerdown', 300, 300, 0, 1);
    for (let i = 1; i <= 240; i++) {
      send('pointermove', 300 + i * 5, 300 + Math.sin(i / 9) * 60, -1, 1);
      await frame();
    }
    send('pointerup', 1500, 300, 0, 0);
    timing = false;
    report(`stage frame during a ${brush} stroke at 100 %`, times);
    await frame();
  }
  window.requestAnimationFrame = raf;
  act(() => root.unmount());
  host.remove();
});
