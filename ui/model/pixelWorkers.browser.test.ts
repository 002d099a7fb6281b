import { describe, expect, it, vi } from 'vitest';
import { canvasToPngBlob, context2d, createCanvas } from './canvas';
import { pagePixelSize } from './geometry';
import {
  PixelWorkers,
  bandRows,
  framePacer,
  nextPutRows,
  pixelWorkerCount,
  pixelWorkers,
  putPixelsInBands,
} from './pixelWorkers';
import { countFrames, holdThread } from '../testing/frames';
import { heavyTestTimeoutMs } from '../testing/timeouts';

const page = pagePixelSize(8);
const top = { x: 100, y: 20 };
const bottom = { x: 100, y: page.h - 40 };

// A page-size canvas inked at exactly one of two places, far apart, like a drawing moved
// from the top of the sheet to its bottom.
function movingInk() {
  const canvas = createCanvas(page.w, page.h);
  const ctx = context2d(canvas);
  let version = 0;
  let atTop = true;
  const paint = () => {
    ctx.clearRect(0, 0, page.w, page.h);
    const at = atTop ? top : bottom;
    ctx.fillStyle = '#1a237e';
    ctx.fillRect(at.x, at.y, 20, 20);
  };
  paint();
  return {
    canvas,
    version: () => version,
    move: () => {
      atTop = !atTop;
      paint();
      version += 1;
    },
  };
}

async function inkedAt(image: Blob): Promise<{ top: boolean; bottom: boolean }> {
  const bitmap = await createImageBitmap(image);
  const canvas = createCanvas(bitmap.width, bitmap.height);
  context2d(canvas).drawImage(bitmap, 0, 0);
  bitmap.close();
  const alpha = (p: { x: number; y: number }) =>
    context2d(canvas).getImageData(p.x + 5, p.y + 5, 1, 1).data[3];
  return { top: alpha(top) > 0, bottom: alpha(bottom) > 0 };
}

describe('picture workers', () => {
  it(
    'encodes a canvas drawn on while it is read as it is after the drawing, never a mix of both',
    async () => {
      const ink = movingInk();
      const encoding = pixelWorkers.encodePng(ink.canvas, ink.version);
      // Runs at the second frame of the reading, when the top has been read and the bottom not.
      requestAnimationFrame(() => requestAnimationFrame(ink.move));
      expect(await inkedAt(await encoding)).toEqual({ top: false, bottom: true });
    },
    heavyTestTimeoutMs,
  );

  it(
    'reads a canvas that is drawn on between every band in one piece in the end',
    async () => {
      const ink = movingInk();
      let reading = true;
      const keepMoving = () => {
        if (!reading) return;
        ink.move();
        setTimeout(keepMoving, 0);
      };
      setTimeout(keepMoving, 0);
      const image = await pixelWorkers.encodePng(ink.canvas, ink.version).finally(() => (reading = false));
      const seen = await inkedAt(image);
      expect(seen.top !== seen.bottom).toBe(true);
    },
    heavyTestTimeoutMs,
  );

  it('decodes a picture to straight, not premultiplied, pixels at its own size', async () => {
    const source = createCanvas(30, 20);
    const ctx = context2d(source);
    ctx.fillStyle = 'rgba(200, 100, 50, 0.5)';
    ctx.fillRect(0, 0, 30, 20);
    const pixels = await pixelWorkers.decodePixels(await canvasToPngBlob(source));
    expect([pixels.width, pixels.height]).toEqual([30, 20]);
    const [r, g, b, a] = pixels.data.slice(4 * (5 * 30 + 7), 4 * (5 * 30 + 8));
    for (const [got, want] of [
      [r, 200],
      [g, 100],
      [b, 50],
      [a, 128],
    ])
      expect(Math.abs(got - want)).toBeLessThanOrEqual(2);
  });

  it(
    'keeps a few recycled pixel buffers for the next decodes and frees the rest, and those once decoding pauses',
    async () => {
      const source = createCanvas(30, 20);
      context2d(source).fillRect(0, 0, 10, 10);
      const image = await canvasToPngBlob(source);
      const decoded = await Promise.all(
        Array.from({ length: pixelWorkerCount + 1 }, () => pixelWorkers.decodePixels(image)),
      );
      const bytes = () => decoded.map((pixels) => pixels.data.byteLength);
      for (const pixels of decoded) pixelWorkers.recycle(pixels);
      expect(bytes().filter((n) => n === 0).length).toBe(1);
      await vi.waitFor(() => expect(bytes()).toEqual(decoded.map(() => 0)), {
        timeout: heavyTestTimeoutMs / 2,
        interval: 100,
      });
    },
    heavyTestTimeoutMs,
  );

  it('paces slices of work after frames, and by plain yields while no frame comes', async () => {
    const counter = countFrames();
    const turn = framePacer();
    const seen: number[] = [];
    for (let slice = 0; slice < 5; slice += 1) {
      await turn();
      seen.push(counter.frames());
      // More than a slice's time: the next turn waits for a frame.
      holdThread(20);
    }
    counter.stop();
    for (let i = 1; i < seen.length; i += 1) expect(seen[i]).toBeGreaterThan(seen[i - 1]);

    // A page that draws no frames: the pacer waits for one once, then goes on without.
    const realFrame = window.requestAnimationFrame;
    let asked = 0;
    window.requestAnimationFrame = () => {
      asked += 1;
      return 0;
    };
    try {
      const hidden = framePacer();
      for (let slice = 0; slice < 5; slice += 1) {
        await hidden();
        holdThread(20);
      }
      // The first wait, and the watch for frames coming back.
      expect(asked).toBe(2);
    } finally {
      window.requestAnimationFrame = realFrame;
    }
  });

  it(
    'ends its workers after a while without work, never while a picture is read in bands, and starts them for the next',
    async () => {
      // Ending the moment nothing waits for a reply would cut an encoding between its bands.
      const workers = new PixelWorkers(1);
      const canvas = createCanvas(page.w, page.h);
      context2d(canvas).fillRect(bottom.x, bottom.y, 20, 20);
      const image = await workers.encodePng(canvas, () => 0);
      await vi.waitFor(() => expect(workers.running).toBe(false), { timeout: heavyTestTimeoutMs / 2 });
      const pixels = await workers.decodePixels(image);
      expect([pixels.width, pixels.height]).toEqual([page.w, page.h]);
      expect(pixels.data[4 * (bottom.y * page.w + bottom.x) + 3]).toBe(255);
    },
    heavyTestTimeoutMs,
  );

  it('fails to decode what is not a picture', async () => {
    await expect(
      pixelWorkers.decodePixels(new Blob(['not a picture'], { type: 'image/png' })),
    ).rejects.toThrow();
  });

  it('sizes each band put from the time the last one took, within a read band and twice the last', () => {
    const most = bandRows(page.w);
    const cases: [rows: number, ms: number, next: number][] = [
      [100, 1.5, 200], // fast: twice, no more
      [100, 6, 50], // slow: what fits the time
      [100, 0, 200], // too fast to time
      [most, 0.1, most], // never over a read band
      [1, 60, 1], // never under one row
    ];
    for (const [rows, ms, next] of cases)
      expect(nextPutRows(rows, ms, most), `${rows} rows in ${ms} ms`).toBe(next);
  });

  it('puts every row of a picture whatever the bands turn out', async () => {
    const [w, h] = [300, 1001];
    const data = new Uint8ClampedArray(w * h * 4);
    for (let i = 0; i < w * h; i += 1) data.set([i % 251, (i >> 8) % 253, i % 7, 255], i * 4);
    const canvas = createCanvas(w, h);
    let turns = 0;
    await putPixelsInBands(canvas, new ImageData(data, w, h), async () => void (turns += 1));
    expect(turns).toBeGreaterThan(1);
    const put = context2d(canvas).getImageData(0, 0, w, h).data;
    expect(put.findIndex((v, i) => v !== data[i])).toBe(-1);
  });
});
