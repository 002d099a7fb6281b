// Figures of putting stored layer pictures into the page raster store at K=8, as opening a
// project does: the store's import of a sequence of inked layers one after another and all
// called at once, and the ways a mip can be made from a picture, with how far each lands
// from the mip made by repeated halving. Prints figures; asserts nothing.

import { test } from 'vitest';
import { canvasToPngBlob, context2d, createCanvas, downsampleInto, releaseCanvas } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import { inkAlphaMip } from '../model/ink';
import { PageRasterStore } from '../model/rasterStore';

const page = pagePixelSize(8);
const layersPerPage = 4;
const pages = 4;

// A layer like the ones the end-to-end bench writes: a band of ink through each picture
// cell, shifted per layer, and a one-pixel diagonal stroke down the page.
async function inkedLayer(seed: number): Promise<Blob> {
  const canvas = createCanvas(page.w, page.h);
  const ctx = context2d(canvas);
  ctx.fillStyle = '#000';
  for (let row = 0; row < 5; row++) ctx.fillRect(400, 900 + row * 1140 + (seed % 16) * 23, 2200, 24);
  for (let y = 0; y < page.h; y++) ctx.fillRect((y + seed * 97) % page.w, y, 1, 1);
  const blob = await canvasToPngBlob(canvas);
  releaseCanvas(canvas);
  return blob;
}

function alphaOf(canvas: HTMLCanvasElement): Uint8ClampedArray {
  const data = context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data;
  const out = new Uint8ClampedArray(data.length / 4);
  for (let i = 0; i < out.length; i++) out[i] = data[i * 4 + 3];
  return out;
}

function compare(reference: Uint8ClampedArray, made: Uint8ClampedArray): string {
  let maxDiff = 0;
  let sum = 0;
  let inkRef = 0;
  let inkMade = 0;
  for (let i = 0; i < reference.length; i++) {
    const d = Math.abs(reference[i] - made[i]);
    maxDiff = Math.max(maxDiff, d);
    sum += d;
    if (reference[i] >= inkAlphaMip) inkRef++;
    if (made[i] >= inkAlphaMip) inkMade++;
  }
  return `alpha vs halving: max ${maxDiff}, mean ${(sum / reference.length).toFixed(3)}; ink pixels ${inkMade} vs ${inkRef}`;
}

const mipSize = { w: Math.ceil(page.w / 8), h: Math.ceil(page.h / 8) };

test('ways of making a mip from a stored layer picture', async () => {
  const blob = await inkedLayer(3);
  const full = { x: 0, y: 0, w: page.w, h: page.h };
  const dst = { x: 0, y: 0, ...mipSize };
  const ways: [string, () => Promise<HTMLCanvasElement>][] = [
    [
      'decode, then halving',
      async () => {
        const bitmap = await createImageBitmap(blob);
        const mip = createCanvas(mipSize.w, mipSize.h);
        downsampleInto(bitmap, full, context2d(mip), dst);
        bitmap.close();
        return mip;
      },
    ],
    [
      'decode, then one high-quality draw',
      async () => {
        const bitmap = await createImageBitmap(blob);
        const mip = createCanvas(mipSize.w, mipSize.h);
        const ctx = context2d(mip);
        ctx.imageSmoothingQuality = 'high';
        ctx.drawImage(bitmap, 0, 0, mipSize.w, mipSize.h);
        bitmap.close();
        return mip;
      },
    ],
    [
      'decode at half size (high), then halving',
      async () => {
        const half = { w: Math.ceil(page.w / 2), h: Math.ceil(page.h / 2) };
        const bitmap = await createImageBitmap(blob, {
          resizeWidth: half.w,
          resizeHeight: half.h,
          resizeQuality: 'high',
        });
        const mip = createCanvas(mipSize.w, mipSize.h);
        downsampleInto(bitmap, { x: 0, y: 0, ...half }, context2d(mip), dst);
        bitmap.close();
        return mip;
      },
    ],
    [
      'decode resized (high)',
      async () => {
        const bitmap = await createImageBitmap(blob, {
          resizeWidth: mipSize.w,
          resizeHeight: mipSize.h,
          resizeQuality: 'high',
        });
        const mip = createCanvas(mipSize.w, mipSize.h);
        context2d(mip).drawImage(bitmap, 0, 0);
        bitmap.close();
        return mip;
      },
    ],
  ];
  let reference: Uint8ClampedArray | null = null;
  for (const [name, make] of ways) {
    const times: number[] = [];
    let last: HTMLCanvasElement | null = null;
    for (let i = 0; i < 4; i++) {
      const t0 = performance.now();
      last = await make();
      times.push(performance.now() - t0);
    }
    const alpha = alphaOf(last!);
    reference ??= alpha;
    console.log(`${name}: ${times.map((t) => t.toFixed(0)).join(', ')} ms; ${compare(reference, alpha)}`);
  }
});

test('importing the layers of several pages into a store', async () => {
  const blobs: Blob[] = [];
  for (let i = 0; i < layersPerPage; i++) blobs.push(await inkedLayer(i));
  const layers = Array.from({ length: layersPerPage }, (_, i) => `l${i}`);
  const run = async (together: boolean) => {
    const store = new PageRasterStore(page);
    for (let p = 0; p < pages; p++) store.registerPage(`P${p}`, layers);
    const t0 = performance.now();
    const pending: Promise<void>[] = [];
    for (let p = 0; p < pages; p++) {
      for (const [i, id] of layers.entries()) {
        const done = store.importLayerBlob(`P${p}`, id, blobs[i]);
        if (together) pending.push(done);
        else await done;
      }
    }
    await Promise.all(pending);
    return (performance.now() - t0) / (pages * layersPerPage);
  };
  for (const together of [false, true, false, true]) {
    const perLayer = await run(together);
    console.log(
      `import of ${pages * layersPerPage} layers at K=8, ${together ? 'all called at once' : 'each awaited'}: ${perLayer.toFixed(0)} ms per layer`,
    );
  }
});
