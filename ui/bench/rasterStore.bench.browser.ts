// Figures of the page raster store at the default resolution (K = 8): the cost of
// marking a brush dab dirty against a 60 Hz frame, the time to wake a page of four
// inked layers, and the memory of two live pages. Prints figures; asserts nothing.

import { test } from 'vitest';
import { context2d } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';

const frameMs = 1000 / 60;
const page = pagePixelSize(8);
const mib = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MiB`;

// A seeded generator so every run draws the same strokes.
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function scribble(canvas: HTMLCanvasElement, seed: number): void {
  const rnd = random(seed);
  const ctx = context2d(canvas);
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  for (let s = 0; s < 40; s++) {
    ctx.strokeStyle = `hsl(${Math.floor(rnd() * 360)} 70% 35%)`;
    ctx.lineWidth = 4 + rnd() * 20;
    ctx.beginPath();
    ctx.moveTo(rnd() * page.w, rnd() * page.h);
    for (let i = 0; i < 6; i++) {
      ctx.quadraticCurveTo(rnd() * page.w, rnd() * page.h, rnd() * page.w, rnd() * page.h);
    }
    ctx.stroke();
  }
}

test('markDirty of a 64-pixel dab with its mip update', async () => {
  const store = new PageRasterStore(page);
  store.registerPage('A', ['l1']);
  const canvas = await store.getLayerCanvas('A', 'l1');
  const ctx = context2d(canvas);
  ctx.fillStyle = '#1a237e';
  const rnd = random(7);
  const times: number[] = [];
  for (let i = 0; i < 600; i++) {
    const x = rnd() * (page.w - 64);
    const y = rnd() * (page.h - 64);
    ctx.beginPath();
    ctx.arc(x + 32, y + 32, 32, 0, Math.PI * 2);
    ctx.fill();
    const t0 = performance.now();
    store.markDirty('A', 'l1', { x, y, w: 64, h: 64 });
    times.push(performance.now() - t0);
  }
  const measured = times.slice(100).sort((a, b) => a - b);
  const mean = measured.reduce((a, b) => a + b, 0) / measured.length;
  console.log(
    `markDirty, 64 px dab at K=8 (${measured.length} dabs after 100 warm-up): ` +
      `mean ${mean.toFixed(3)} ms = ${((mean / frameMs) * 100).toFixed(2)}% of a 16.7 ms frame; ` +
      `median ${percentile(measured, 0.5).toFixed(3)} ms, p95 ${percentile(measured, 0.95).toFixed(3)} ms ` +
      `(${((percentile(measured, 0.95) / frameMs) * 100).toFixed(2)}%)`,
  );
});

test('waking a page of four inked layers, and the memory of two live pages', async () => {
  const layers = ['l1', 'l2', 'l3', 'l4'];
  const store = new PageRasterStore(page);
  store.registerPage('A', layers);
  store.registerPage('B', layers);
  store.registerPage('C', ['c1']);
  for (const [p, base] of [
    ['A', 1],
    ['B', 100],
  ] as const) {
    for (const [i, id] of layers.entries()) {
      const c = await store.getLayerCanvas(p, id);
      scribble(c, base + i);
      store.markDirty(p, id, { x: 0, y: 0, w: page.w, h: page.h });
    }
  }
  const usage = store.memoryUsage();
  const heap = (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory;
  console.log(
    `two live pages × four layers at K=8 (${page.w} × ${page.h}): live canvases ${mib(usage.liveCanvasBytes)} ` +
      `(${mib(page.w * page.h * 4)} per layer), mips ${mib(usage.mipBytes)}, stored images ${mib(usage.imageBytes)}` +
      (heap
        ? `; JS heap in use ${mib(heap.usedJSHeapSize)} (canvas pixels are outside it)`
        : '; performance.memory unavailable'),
  );

  // C, then B: page A, made live longest ago, is stored as PNG images.
  let t0 = performance.now();
  await store.getLayerCanvas('C', 'c1');
  const firstStore = performance.now() - t0;
  await store.getLayerCanvas('B', 'l1');
  const wakes: number[] = [];
  for (let round = 0; round < 3; round++) {
    t0 = performance.now();
    for (const id of layers) await store.getLayerCanvas('A', id);
    wakes.push(performance.now() - t0);
    await store.getLayerCanvas('C', 'c1');
    await store.getLayerCanvas('B', 'l1');
  }
  let imageBytes = 0;
  for (const id of layers) imageBytes += (await store.exportLayerBlob('A', id))?.size ?? 0;
  console.log(
    `making a page of four inked layers live at K=8 (decode and draw four PNGs): ` +
      `${wakes.map((t) => `${t.toFixed(0)} ms`).join(', ')}; storing that page the first time (four PNG encodes ` +
      `of ${mib(imageBytes)} in all): ${firstStore.toFixed(0)} ms`,
  );
});
