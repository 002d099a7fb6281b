import { describe, expect, it, vi } from 'vitest';
import { canvasToPngBlob, context2d, createCanvas, downsampleInto } from './canvas';
import { pagePixelSize } from './geometry';
import { inkAlphaMip } from './ink';
import { pixelWorkers, type DecodedMip } from './pixelWorkers';
import { PageRasterStore, type LayerMip } from './rasterStore';
import { countFrames, holdThread } from '../testing/frames';
import { wholeMip } from '../testing/mips';
import { heavyTestTimeoutMs } from '../testing/timeouts';

// Page 595 × 842, mip 75 × 106.
const k1 = pagePixelSize(1);

function ink(canvas: HTMLCanvasElement, x: number, y: number, w: number, h: number, color = '#1a237e'): void {
  const ctx = context2d(canvas);
  ctx.fillStyle = color;
  ctx.fillRect(x, y, w, h);
}

function alphaAt(canvas: HTMLCanvasElement, x: number, y: number): number {
  return context2d(canvas).getImageData(x, y, 1, 1).data[3];
}

// A digest of every pixel, read in strips so that full-size pages stay cheap to compare.
function digestOf(chunks: Iterable<ArrayLike<number>>): string {
  let h1 = 0x811c9dc5;
  let h2 = 0;
  for (const data of chunks) {
    for (let i = 0; i < data.length; i++) {
      h1 = Math.imul(h1 ^ data[i], 16777619);
      h2 = (h2 + data[i] * ((i & 1023) + 1)) >>> 0;
    }
  }
  return `${(h1 >>> 0).toString(16)}-${h2.toString(16)}`;
}

function* strips(canvas: HTMLCanvasElement, strip = 256) {
  const ctx = context2d(canvas);
  for (let y = 0; y < canvas.height; y += strip)
    yield ctx.getImageData(0, y, canvas.width, Math.min(strip, canvas.height - y)).data;
}

const pixelDigest = (canvas: HTMLCanvasElement) => digestOf(strips(canvas));
const byteDigest = (bytes: ArrayBuffer) => digestOf([new Uint8Array(bytes)]);

function mipHasPixels(store: PageRasterStore, page: string, layer: string): boolean {
  const { canvas } = store.getMip(page, layer);
  if (canvas.width === 0 || canvas.height === 0) return false;
  const data = context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data;
  return data.some((v, i) => i % 4 === 3 && v > 0);
}

// The layer's mip read by place, as one canvas of the whole mip's size.
const mipOf = (store: PageRasterStore, page: string, layer: string) =>
  wholeMip(store, store.getMip(page, layer));

// Gives a live layer a mip of its own over the whole page (a change of all of it), for a case
// to paint into and see which parts are redrawn.
function ownWholeMip(store: PageRasterStore, page: string, layer: string): HTMLCanvasElement {
  store.markDirty(page, layer, { x: 0, y: 0, ...store.pagePx });
  const mip = store.getMip(page, layer);
  expect([mip.x, mip.y, mip.canvas.width, mip.canvas.height]).toEqual([
    0,
    0,
    store.mipSize.w,
    store.mipSize.h,
  ]);
  return mip.canvas;
}

async function threePages(store: PageRasterStore): Promise<void> {
  store.registerPage('A', ['a1', 'a2']);
  store.registerPage('B', ['b1']);
  store.registerPage('C', ['c1']);
}

describe('page raster store: pages and layers', () => {
  it('evicts the page made live longest ago; inked layers become PNG images, blank ones nothing', async () => {
    const store = new PageRasterStore(k1);
    await threePages(store);
    const a1 = await store.getLayerCanvas('A', 'a1');
    ink(a1, 100, 120, 40, 30);
    store.markDirty('A', 'a1', { x: 100, y: 120, w: 40, h: 30 });
    const before = pixelDigest(a1);
    await store.getLayerCanvas('B', 'b1');
    expect(store.livePageIds()).toEqual(['B', 'A']);
    await store.getLayerCanvas('C', 'c1');
    expect(store.livePageIds()).toEqual(['C', 'B']);
    expect(store.peekLayerCanvas('A', 'a1')).toBeNull();
    // A's two canvases wait, no layer's any more, for the next page that wakes.
    expect(store.memoryUsage().spareCanvasBytes).toBe(2 * k1.w * k1.h * 4);
    expect(store.isLayerBlank('A', 'a2')).toBe(false);
    const image = await store.exportLayerBlob('A', 'a1');
    expect(image?.type).toBe('image/png');
    expect(await store.exportLayerBlob('A', 'a2')).toBeNull();
    expect(store.memoryUsage().imageBytes).toBe(image!.size);

    const again = await store.getLayerCanvas('A', 'a1');
    expect(store.livePageIds()).toEqual(['A', 'C']);
    expect(pixelDigest(again)).toBe(before);
    expect(store.isLayerBlank('A', 'a1')).toBe(false);
    expect(store.isLayerBlank('A', 'a2')).toBe(true);
  });

  it('answers the last-woken page at once and raises revisions on waking and eviction', async () => {
    const store = new PageRasterStore(k1);
    await threePages(store);
    const first = await store.getLayerCanvas('A', 'a1');
    expect(store.revision('A')).toBe(1);
    expect(store.contentRevision('A')).toBe(0);
    expect(await store.getLayerCanvas('A', 'a1')).toBe(first);
    expect(store.revision('A')).toBe(1);
    await store.getLayerCanvas('B', 'b1');
    await store.getLayerCanvas('C', 'c1');
    expect(store.revision('A')).toBe(2);
    expect(store.damageSince('A', 1)).toBe('all');
  });

  it('wakes pages into the canvases of stored ones without a pixel of what those held', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1', 'a2']);
    store.registerPage('B', ['b1']);
    store.registerPage('C', ['c1', 'c2']);
    store.registerPage('D', ['d1']);
    const small = createCanvas(40, 30);
    ink(small, 0, 0, 40, 30, '#c62828');
    await store.importLayerBlob('C', 'c2', await canvasToPngBlob(small));
    for (const id of ['a1', 'a2']) {
      const canvas = await store.getLayerCanvas('A', id);
      ink(canvas, 0, 0, k1.w, k1.h);
      store.markDirty('A', id, { x: 0, y: 0, w: k1.w, h: k1.h });
    }
    const inkedA = (await store.getLayerCanvas('A', 'a1')) as HTMLCanvasElement;
    await store.getLayerCanvas('B', 'b1');
    await store.getLayerCanvas('D', 'd1');
    expect(store.memoryUsage().spareCanvasBytes).toBe(2 * k1.w * k1.h * 4);

    // C takes A's inked canvases: its blank layer stays blank, the small picture stays small.
    const [c1, c2] = [await store.getLayerCanvas('C', 'c1'), await store.getLayerCanvas('C', 'c2')];
    expect([c1, c2]).toContain(inkedA);
    expect(store.memoryUsage().spareCanvasBytes).toBe(k1.w * k1.h * 4);
    expect(store.isLayerBlank('C', 'c1')).toBe(true);
    const blank = createCanvas(k1.w, k1.h);
    expect(pixelDigest(c1)).toBe(pixelDigest(blank));
    context2d(blank).drawImage(small, 0, 0);
    expect(pixelDigest(c2)).toBe(pixelDigest(blank));
    // A wakes again with its ink, pixel for pixel.
    const a1 = await store.getLayerCanvas('A', 'a1');
    expect(alphaAt(a1, k1.w - 1, k1.h - 1)).toBe(255);
  });

  it('frees the spare canvases one at a time once no page has been stored for a while, and wakes pages without them', async () => {
    const store = new PageRasterStore(k1, { spareIdleMs: 50 });
    await threePages(store);
    const a1 = await store.getLayerCanvas('A', 'a1');
    ink(a1, 10, 10, 30, 30);
    store.markDirty('A', 'a1', { x: 10, y: 10, w: 30, h: 30 });
    await store.getLayerCanvas('B', 'b1');
    await store.getLayerCanvas('C', 'c1');
    const canvasBytes = k1.w * k1.h * 4;
    expect(store.memoryUsage().spareCanvasBytes).toBeGreaterThanOrEqual(2 * canvasBytes);
    // Every frame is held past its slice of work, as under the pen: one canvas goes a frame.
    const seen: number[] = [];
    let watching = true;
    const watch = () => {
      seen.push(store.memoryUsage().spareCanvasBytes);
      holdThread(10);
      if (watching) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
    await expect.poll(() => store.memoryUsage().spareCanvasBytes, { timeout: 30_000 }).toBe(0);
    await vi.waitFor(() => expect(seen.at(-1)).toBe(0), { timeout: heavyTestTimeoutMs });
    watching = false;
    for (let i = 1; i < seen.length; i += 1) expect(seen[i - 1] - seen[i]).toBeLessThanOrEqual(canvasBytes);
    expect(alphaAt(await store.getLayerCanvas('A', 'a1'), 20, 20)).toBe(255);
  });

  it('exports nothing for a live layer whose strokes were erased again', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1']);
    const c = await store.getLayerCanvas('A', 'a1');
    ink(c, 10, 10, 50, 50);
    store.markDirty('A', 'a1', { x: 10, y: 10, w: 50, h: 50 });
    expect(await store.exportLayerBlob('A', 'a1')).not.toBeNull();
    context2d(c).clearRect(0, 0, 100, 100);
    store.markDirty('A', 'a1', { x: 10, y: 10, w: 50, h: 50 });
    expect(await store.exportLayerBlob('A', 'a1')).toBeNull();
  });

  it('keeps faint sparse ink that averages away in the mip, on export and through eviction', async () => {
    const store = new PageRasterStore(k1);
    await threePages(store);
    const c = await store.getLayerCanvas('A', 'a1');
    const ctx = context2d(c);
    const dot = new ImageData(1, 1);
    dot.data.set([0, 0, 0, 3]);
    for (const [x, y] of [
      [40, 40],
      [300, 500],
      [590, 840],
    ])
      ctx.putImageData(dot, x, y);
    store.markDirty('A', 'a1', { x: 40, y: 40, w: 552, h: 802 });
    expect(mipHasPixels(store, 'A', 'a1')).toBe(false);
    expect(await store.exportLayerBlob('A', 'a1')).not.toBeNull();

    await store.getLayerCanvas('B', 'b1');
    await store.getLayerCanvas('C', 'c1');
    expect(await store.exportLayerBlob('A', 'a1')).not.toBeNull();
    const back = await store.getLayerCanvas('A', 'a1');
    expect([alphaAt(back, 40, 40), alphaAt(back, 300, 500), alphaAt(back, 590, 840)]).toEqual([3, 3, 3]);
  });

  it('keeps a page live with its pixels when storing one of its layers fails, and reports it', async () => {
    let failEncode = true;
    const store = new PageRasterStore(k1, {
      codec: {
        encodePng: (canvas) =>
          failEncode && canvas.dataset.fail
            ? Promise.reject(new Error('toBlob failed'))
            : canvasToPngBlob(canvas),
      },
    });
    await threePages(store);
    const a1 = await store.getLayerCanvas('A', 'a1');
    const a2 = await store.getLayerCanvas('A', 'a2');
    ink(a1, 0, 0, 20, 20);
    store.markDirty('A', 'a1', { x: 0, y: 0, w: 20, h: 20 });
    ink(a2, 50, 50, 20, 20, '#c62828');
    store.markDirty('A', 'a2', { x: 50, y: 50, w: 20, h: 20 });
    a2.dataset.fail = '1';
    const digests = [pixelDigest(a1), pixelDigest(a2)];
    await store.getLayerCanvas('B', 'b1');

    await expect(store.getLayerCanvas('C', 'c1')).rejects.toThrow('toBlob failed');
    expect(store.peekLayerCanvas('A', 'a1')).toBe(a1);
    expect([pixelDigest(a1), pixelDigest(a2)]).toEqual(digests);
    expect(store.livePageIds()).toEqual(['C', 'B', 'A']);
    expect(await store.getLayerCanvas('C', 'c1')).toBe(store.peekLayerCanvas('C', 'c1'));

    failEncode = false;
    await store.getLayerCanvas('B', 'b1');
    expect(store.livePageIds()).toEqual(['B', 'C']);
    const back = [await store.getLayerCanvas('A', 'a1'), await store.getLayerCanvas('A', 'a2')];
    expect(back.map(pixelDigest)).toEqual(digests);
  });

  it('re-encodes a page that is drawn on while it is being stored', async () => {
    let drawDuringEncode: (() => void) | null = null;
    const store = new PageRasterStore(k1, {
      codec: {
        encodePng: async (canvas) => {
          const blob = await canvasToPngBlob(canvas);
          const hook = drawDuringEncode;
          drawDuringEncode = null;
          hook?.();
          return blob;
        },
      },
    });
    await threePages(store);
    const a1 = await store.getLayerCanvas('A', 'a1');
    ink(a1, 0, 0, 10, 10);
    store.markDirty('A', 'a1', { x: 0, y: 0, w: 10, h: 10 });
    await store.getLayerCanvas('B', 'b1');
    drawDuringEncode = () => {
      ink(a1, 200, 200, 10, 10);
      store.markDirty('A', 'a1', { x: 200, y: 200, w: 10, h: 10 });
    };
    await store.getLayerCanvas('C', 'c1');
    const back = await store.getLayerCanvas('A', 'a1');
    expect(alphaAt(back, 205, 205)).toBe(255);
  });

  it('encodes an unchanged live layer once for saving and storing, and again after any change, even during an encoding', async () => {
    let encodes = 0;
    let held: Promise<void> = Promise.resolve();
    const store = new PageRasterStore(k1, {
      codec: {
        encodePng: async (canvas) => {
          encodes += 1;
          const image = canvasToPngBlob(canvas);
          await held;
          return image;
        },
      },
    });
    await threePages(store);
    const a1 = await store.getLayerCanvas('A', 'a1');
    ink(a1, 10, 10, 20, 20);
    store.markDirty('A', 'a1', { x: 10, y: 10, w: 20, h: 20 });
    const first = await store.exportLayerBlob('A', 'a1');
    expect(await store.exportLayerBlob('A', 'a1')).toBe(first);
    expect(encodes).toBe(1);

    // Drawn on while it is encoded: that encoding no longer counts.
    let go = () => undefined as void;
    held = new Promise((resolve) => (go = resolve));
    ink(a1, 100, 100, 20, 20);
    store.markDirty('A', 'a1', { x: 100, y: 100, w: 20, h: 20 });
    const during = store.exportLayerBlob('A', 'a1');
    await new Promise((r) => setTimeout(r, 0));
    ink(a1, 300, 400, 20, 20);
    store.markDirty('A', 'a1', { x: 300, y: 400, w: 20, h: 20 });
    go();
    await during;
    held = Promise.resolve();
    const second = await store.exportLayerBlob('A', 'a1');
    expect(second).not.toBe(first);
    expect(encodes).toBe(3);

    // Stored without another encoding, and woken with every change.
    await store.getLayerCanvas('B', 'b1');
    await store.getLayerCanvas('C', 'c1');
    expect(encodes).toBe(3);
    expect(await store.exportLayerBlob('A', 'a1')).toBe(second);
    const back = await store.getLayerCanvas('A', 'a1');
    expect([alphaAt(back, 15, 15), alphaAt(back, 105, 105), alphaAt(back, 305, 405)]).toEqual([
      255, 255, 255,
    ]);
  });

  it('treats a layer as blank only while live and untouched', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1']);
    expect(store.isLayerBlank('A', 'a1')).toBe(false);
    await store.getLayerCanvas('A', 'a1');
    expect(store.isLayerBlank('A', 'a1')).toBe(true);
    const rev = store.revision('A');
    store.markDirty('A', 'a1', { x: -50, y: -50, w: 10, h: 10 });
    expect(store.isLayerBlank('A', 'a1')).toBe(false);
    expect(store.revision('A')).toBe(rev);
  });

  it('marks an imported transparent image as touched yet exports nothing', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1']);
    await store.getLayerCanvas('A', 'a1');
    const empty = await canvasToPngBlob(createCanvas(k1.w, k1.h));
    await store.importLayerBlob('A', 'a1', empty);
    expect(store.isLayerBlank('A', 'a1')).toBe(false);
    expect(await store.exportLayerBlob('A', 'a1')).toBeNull();
  });

  it('imports an image into a page that is not live and shows it in the mip and after waking', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1']);
    const source = createCanvas(k1.w, k1.h);
    ink(source, 80, 160, 80, 80);
    const image = await canvasToPngBlob(source);
    await store.importLayerBlob('A', 'a1', image);
    expect(store.contentRevision('A')).toBe(1);
    expect(await store.exportLayerBlob('A', 'a1')).toBe(image);
    expect(alphaAt(mipOf(store, 'A', 'a1'), 15, 25)).toBe(255);
    expect(pixelDigest(await store.getLayerCanvas('A', 'a1'))).toBe(pixelDigest(source));
  });

  it('keeps an imported mip only over the part with ink, and none for a picture without ink', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1', 'a2']);
    const source = createCanvas(k1.w, k1.h);
    ink(source, 80, 160, 80, 80);
    await store.importLayerBlob('A', 'a1', await canvasToPngBlob(source));
    await store.importLayerBlob('A', 'a2', await canvasToPngBlob(createCanvas(k1.w, k1.h)));
    // The ink covers 10 × 10 of the mip's 75 × 106 pixels.
    const { canvas } = store.getMip('A', 'a1');
    expect(canvas.width * canvas.height).toBeLessThanOrEqual(16 * 16);
    expect(store.memoryUsage().mipBytes).toBe(canvas.width * canvas.height * 4);
    expect(store.getMip('A', 'a2')).toBe(store.getMip('nowhere', 'none'));
    const mip = mipOf(store, 'A', 'a1');
    expect([alphaAt(mip, 12, 22), alphaAt(mip, 17, 27), alphaAt(mip, 40, 60), alphaAt(mip, 0, 0)]).toEqual([
      255, 255, 0, 0,
    ]);
  });

  it('makes a mip whole for ink drawn beyond it and keeps what it held in place', async () => {
    const page = pagePixelSize(4);
    const store = new PageRasterStore(page);
    store.registerPage('A', ['a1']);
    const source = createCanvas(page.w, page.h);
    ink(source, 80, 160, 80, 80);
    await store.importLayerBlob('A', 'a1', await canvasToPngBlob(source));
    const held = store.getMip('A', 'a1');
    const area = { x: held.x, y: held.y, w: held.canvas.width, h: held.canvas.height };
    const read = (c: HTMLCanvasElement) => [
      ...context2d(c).getImageData(area.x, area.y, area.w, area.h).data,
    ];
    const before = read(mipOf(store, 'A', 'a1'));
    const layer = await store.getLayerCanvas('A', 'a1');
    ink(layer, 1200, 1800, 40, 40);
    store.markDirty('A', 'a1', { x: 1200, y: 1800, w: 40, h: 40 });
    const grown = store.getMip('A', 'a1');
    const mip = mipOf(store, 'A', 'a1');
    expect(read(mip)).toEqual(before);
    expect(alphaAt(mip, 152, 227)).toBe(255);
    expect([grown.x, grown.y, grown.canvas.width, grown.canvas.height]).toEqual([
      0,
      0,
      store.mipSize.w,
      store.mipSize.h,
    ]);
  });

  it('cuts the whole mips of a stored page down to their ink over the next frames, pixel for pixel', async () => {
    const store = new PageRasterStore(k1, { maxLivePages: 1 });
    store.registerPage('A', ['a1', 'a2']);
    store.registerPage('B', ['b1']);
    const [a1, a2] = [await store.getLayerCanvas('A', 'a1'), await store.getLayerCanvas('A', 'a2')];
    ink(a1, 80, 160, 80, 80, 'rgba(30, 60, 200, 0.6)');
    ink(a1, 500, 90, 3, 3);
    store.markDirty('A', 'a1', { x: 0, y: 0, ...k1 });
    // Drawn on and wiped again: nothing to keep.
    ink(a2, 10, 10, 40, 40);
    store.markDirty('A', 'a2', { x: 0, y: 0, ...k1 });
    context2d(a2).clearRect(0, 0, k1.w, k1.h);
    store.markDirty('A', 'a2', { x: 0, y: 0, ...k1 });
    const whole = pixelDigest(mipOf(store, 'A', 'a1'));
    expect(store.getMip('A', 'a1').canvas.width).toBe(store.mipSize.w);
    await store.getLayerCanvas('B', 'b1');
    await vi.waitFor(() => expect(store.getMip('A', 'a2')).toBe(store.getMip('nowhere', 'none')), {
      timeout: heavyTestTimeoutMs,
    });
    // From the square's mip to the dot's, 53 × 20 of the mip's 75 × 106 pixels, and a margin.
    const { canvas } = store.getMip('A', 'a1');
    expect(canvas.width).toBeLessThan(store.mipSize.w);
    expect(canvas.width * canvas.height).toBeLessThan(62 * 28);
    expect(pixelDigest(mipOf(store, 'A', 'a1'))).toBe(whole);
  });

  it('hands decoded pixels back once they are in a canvas, frees mip pixels at once, and keeps the picture', async () => {
    // An idle page may not collect garbage for minutes, and a page's pixels are over 100 MB.
    const [pixels, recycled]: ImageData[][] = [[], []];
    const mips: DecodedMip[] = [];
    const store = new PageRasterStore(k1, {
      codec: {
        decodePixels: async (image) => pixels[pixels.push(await pixelWorkers.decodePixels(image)) - 1],
        decodeMip: async (image, half, mip) =>
          mips[mips.push(await pixelWorkers.decodeMip(image, half, mip)) - 1],
        recycle: (decoded) => recycled.push(decoded),
      },
    });
    store.registerPage('A', ['a1', 'a2']);
    const source = createCanvas(k1.w, k1.h);
    ink(source, 80, 160, 80, 80);
    const image = await canvasToPngBlob(source);
    await store.importLayerBlob('A', 'a1', image);
    const woken = await store.getLayerCanvas('A', 'a1');
    // Into a live page: the mip and the full-size picture at once.
    await store.importLayerBlob('A', 'a2', image);
    expect([pixels.length, mips.length]).toEqual([2, 2]);
    expect(recycled).toEqual(pixels);
    for (const mip of mips) expect(mip.pixels?.data.byteLength).toBe(0);
    expect(pixelDigest(woken)).toBe(pixelDigest(source));
    expect(pixelDigest(await store.getLayerCanvas('A', 'a2'))).toBe(pixelDigest(source));
    for (const layer of ['a1', 'a2']) expect(alphaAt(mipOf(store, 'A', layer), 15, 25)).toBe(255);
  });

  it('makes an imported mip within one step of alpha of the halving chain, with the same ink pixels', async () => {
    const page = pagePixelSize(4);
    const store = new PageRasterStore(page);
    store.registerPage('A', ['a1']);
    const source = createCanvas(page.w, page.h);
    const ctx = context2d(source);
    ctx.fillStyle = '#000';
    // Thin and faint ink is what sits near the mip's ink threshold.
    for (let y = 0; y < page.h; y++) ctx.fillRect((y * 3) % page.w, y, 1, 1);
    ctx.fillStyle = 'rgba(20, 40, 90, 0.3)';
    ctx.fillRect(300, 500, 900, 7);
    ink(source, 1200, 1800, 5, 600);
    await store.importLayerBlob('A', 'a1', await canvasToPngBlob(source));
    const reference = createCanvas(store.mipSize.w, store.mipSize.h);
    const mipArea = { x: 0, y: 0, w: store.mipSize.w, h: store.mipSize.h };
    downsampleInto(source, { x: 0, y: 0, w: page.w, h: page.h }, context2d(reference), mipArea);
    const alpha = (c: HTMLCanvasElement) =>
      context2d(c)
        .getImageData(0, 0, c.width, c.height)
        .data.filter((_, i) => i % 4 === 3);
    const made = alpha(mipOf(store, 'A', 'a1'));
    const expected = alpha(reference);
    let maxDiff = 0;
    for (let i = 0; i < made.length; i++) maxDiff = Math.max(maxDiff, Math.abs(made[i] - expected[i]));
    expect(maxDiff).toBeLessThanOrEqual(1);
    const inked = (a: Uint8ClampedArray) => a.filter((v) => v >= inkAlphaMip).length;
    expect(inked(made)).toBe(inked(expected));
    expect(inked(made)).toBeGreaterThan(0);
  });

  it('fails the import of a picture that cannot be decoded and keeps the layer as it was', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1']);
    const source = createCanvas(k1.w, k1.h);
    ink(source, 80, 160, 80, 80);
    const image = await canvasToPngBlob(source);
    const good = store.importLayerBlob('A', 'a1', image);
    const bad = store.importLayerBlob('A', 'a1', new Blob(['not a picture'], { type: 'image/png' }));
    await good;
    await expect(bad).rejects.toThrow();
    expect(await store.exportLayerBlob('A', 'a1')).toBe(image);
    expect(alphaAt(mipOf(store, 'A', 'a1'), 15, 25)).toBe(255);
  });

  it('applies imports called at once in call order, whichever image decodes first', async () => {
    const slowFirst = new Map<string, number>([
      ['first', 60],
      ['second', 0],
    ]);
    const store = new PageRasterStore(k1, {
      codec: {
        decodeMip: async (image, _half, mip) => {
          const name = await image.text();
          await new Promise((r) => setTimeout(r, slowFirst.get(name) ?? 0));
          const canvas = createCanvas(mip.w, mip.h);
          if (name === 'first') ink(canvas, 0, 0, canvas.width, canvas.height);
          return { pixels: context2d(canvas).getImageData(0, 0, mip.w, mip.h), x: 0, y: 0 };
        },
      },
    });
    store.registerPage('A', ['a1']);
    const first = new Blob(['first']);
    const second = new Blob(['second']);
    const failing = new Blob(['bad']);
    const order: string[] = [];
    const a = store.importLayerBlob('A', 'a1', first).then(() => order.push('first'));
    const b = store.importLayerBlob('A', 'zz', failing).catch(() => order.push('failed'));
    const c = store.importLayerBlob('A', 'a1', second).then(() => order.push('second'));
    await Promise.all([a, b, c]);
    expect(order).toEqual(['first', 'failed', 'second']);
    expect(await store.exportLayerBlob('A', 'a1')).toBe(second);
    expect(mipHasPixels(store, 'A', 'a1')).toBe(false);
  });

  it('puts pictures whose decodes end together with a frame of the page between those that take long', async () => {
    const store = new PageRasterStore(k1, {
      codec: {
        decodeMip: async (_image, _half, mip) => ({ pixels: new ImageData(mip.w, mip.h), x: 0, y: 0 }),
      },
    });
    const layers = ['a1', 'a2', 'a3', 'a4'];
    store.registerPage('A', layers);
    const counter = countFrames();
    // Each put holds the page past its slice of work, as a new canvas's first put can.
    const framesAtPut: number[] = [];
    store.subscribe(() => {
      framesAtPut.push(counter.frames());
      holdThread(10);
    });
    const image = new Blob(['picture']);
    await Promise.all(layers.map((id) => store.importLayerBlob('A', id, image)));
    counter.stop();
    expect(framesAtPut).toHaveLength(layers.length);
    for (let i = 1; i < framesAtPut.length; i += 1)
      expect(framesAtPut[i]).toBeGreaterThan(framesAtPut[i - 1]);
  });

  it('gives back every canvas, mip and picture on closing, shows blank, and neither reads nor takes a layer after', async () => {
    const store = new PageRasterStore(k1, { maxLivePages: 1 });
    await threePages(store);
    const source = createCanvas(k1.w, k1.h);
    ink(source, 80, 160, 80, 80);
    const image = await canvasToPngBlob(source);
    ink(await store.getLayerCanvas('A', 'a1'), 80, 160, 80, 80);
    store.markDirty('A', 'a1', { x: 80, y: 160, w: 80, h: 80 });
    await store.getLayerCanvas('B', 'b1');
    await store.importLayerBlob('C', 'c1', image);
    // An import whose picture is still decoding when the store closes.
    const late = store.importLayerBlob('C', 'c1', image);
    const mips = ['A/a1', 'A/a2', 'B/b1', 'C/c1'].map((id) =>
      store.getMip(...(id.split('/') as [string, string])),
    );
    const usage = store.memoryUsage();
    expect(usage.liveCanvasBytes + usage.spareCanvasBytes).toBeGreaterThan(0);
    expect(usage.imageBytes).toBeGreaterThan(0);
    let heard = 0;
    store.subscribe(() => heard++);

    store.close();
    await expect(late).rejects.toThrow('the project was closed');
    expect(store.memoryUsage()).toEqual({
      liveCanvasBytes: 0,
      spareCanvasBytes: 0,
      mipBytes: 0,
      imageBytes: 0,
    });
    // The layers show one shared blank mip at once, as unknown ones do; the mips they held
    // are freed over the next frames.
    await vi.waitFor(
      () => expect(mips.every(({ canvas }) => canvas.width === 0 && canvas.height === 0)).toBe(true),
      {
        timeout: heavyTestTimeoutMs,
      },
    );
    expect(store.getMip('C', 'c1')).toBe(store.getMip('nowhere', 'none'));
    expect(mipHasPixels(store, 'C', 'c1')).toBe(false);
    expect(store.peekLayerCanvas('B', 'b1')).toBeNull();
    expect(store.livePageIds()).toEqual([]);
    expect(heard).toBeGreaterThan(0);
    for (const read of [
      () => store.exportLayerBlob('A', 'a1'),
      () => store.exportLayerBlob('C', 'c1'),
      () => store.getLayerCanvas('B', 'b1'),
      () => store.importLayerBlob('A', 'a2', image),
    ])
      await expect(read()).rejects.toThrow('the project was closed');
    expect(mipHasPixels(store, 'A', 'a2')).toBe(false);
  });

  it("hands its full-size canvases on closing to the next project's store, once its running operation has ended, which wakes into them", async () => {
    let decoded: (mip: DecodedMip) => void = () => undefined;
    const old = new PageRasterStore(k1, {
      maxLivePages: 1,
      codec: { decodeMip: () => new Promise<DecodedMip>((resolve) => (decoded = resolve)) },
    });
    await threePages(old);
    const held = [await old.getLayerCanvas('A', 'a1'), await old.getLayerCanvas('A', 'a2')];
    for (const canvas of held) ink(canvas, 0, 0, k1.w, k1.h);
    // An import still decoding: the canvases are handed on only once it has ended.
    const running = old.importLayerBlob('C', 'c1', new Blob(['picture']));
    const heir = new PageRasterStore(k1);
    heir.registerPage('X', ['x1', 'x2']);
    const source = createCanvas(k1.w, k1.h);
    ink(source, 100, 200, 50, 50, '#c62828');
    await heir.importLayerBlob('X', 'x1', await canvasToPngBlob(source));
    // Another size of page cannot use them.
    const other = new PageRasterStore(pagePixelSize(2));

    old.close(heir);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    expect(heir.memoryUsage().spareCanvasBytes).toBe(0);
    decoded({ pixels: null, x: 0, y: 0 });
    await expect(running).rejects.toThrow('the project was closed');
    await vi.waitFor(() => expect(heir.memoryUsage().spareCanvasBytes).toBe(2 * k1.w * k1.h * 4));
    const woken = [await heir.getLayerCanvas('X', 'x1'), await heir.getLayerCanvas('X', 'x2')];
    expect(new Set(woken)).toEqual(new Set(held));
    expect(pixelDigest(woken[0])).toBe(pixelDigest(source));
    expect(alphaAt(woken[1], 10, 10)).toBe(0);

    const left = new PageRasterStore(k1);
    left.registerPage('A', ['a1']);
    const canvas = await left.getLayerCanvas('A', 'a1');
    left.close(other);
    await vi.waitFor(() => expect(canvas.width).toBe(0), { timeout: heavyTestTimeoutMs });
    expect(other.memoryUsage().spareCanvasBytes).toBe(0);
  });

  it('fails for unknown and duplicate pages and layers with its texts', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1']);
    expect(() => store.registerPage('A', [])).toThrow('page already registered: A');
    expect(() => store.addLayer('A', 'a1')).toThrow('layer already exists: a1');
    expect(() => store.addLayer('Z', 'x')).toThrow('unknown page: Z');
    expect(() => store.markDirty('A', 'zz', { x: 0, y: 0, w: 1, h: 1 })).toThrow('unknown layer: A/zz');
    await expect(store.getLayerCanvas('Z', 'a1')).rejects.toThrow('unknown page: Z');
    await expect(store.exportLayerBlob('A', 'zz')).rejects.toThrow('unknown layer: A/zz');
    expect(() => store.layerIds('Z')).toThrow('unknown page: Z');
    expect(store.getMip('A', 'nope')).toBe(store.getMip('nowhere', 'none'));
    expect(mipHasPixels(store, 'A', 'nope')).toBe(false);
    expect(store.revision('Z')).toBe(-1);
    expect(store.damageSince('Z', 0)).toBe('all');
    store.removePage('Z');
  });

  it('keeps a failed queued operation from stopping the ones after it', async () => {
    const store = new PageRasterStore(k1, {
      codec: { decodeMip: () => Promise.reject(new Error('bad image')) },
    });
    store.registerPage('A', ['a1']);
    const failed = store.importLayerBlob('A', 'a1', new Blob(['x']));
    const next = store.getLayerCanvas('A', 'a1');
    await expect(failed).rejects.toThrow('bad image');
    expect((await next).width).toBe(k1.w);
  });

  it('adds and removes layers as content changes and notifies subscribers', () => {
    const store = new PageRasterStore(k1);
    let calls = 0;
    store.subscribe(() => calls++);
    store.registerPage('A', ['a1']);
    store.addLayer('A', 'a2');
    store.removeLayer('A', 'a1');
    expect(store.layerIds('A')).toEqual(['a2']);
    expect(store.contentRevision('A')).toBe(2);
    expect(calls).toBe(3);
    expect(store.getVersion()).toBe(3);
  });

  it('changes a layer revision with every change of that layer only, never back to an earlier one', async () => {
    const store = new PageRasterStore(k1, { maxLivePages: 1 });
    await threePages(store);
    const picture = createCanvas(k1.w, k1.h);
    ink(picture, 10, 10, 5, 5);
    const image = await canvasToPngBlob(picture);
    const seen = new Set<number>();
    const revisions = () => ['a1', 'a2'].map((layer) => store.layerRevision('A', layer));
    // Each step and the layers whose revision it must change.
    const steps: [string, () => Promise<unknown> | void, string[]][] = [
      [
        'a stroke',
        async () => {
          ink(await store.getLayerCanvas('A', 'a1'), 1, 1, 3, 3);
          store.markDirty('A', 'a1', { x: 1, y: 1, w: 3, h: 3 });
        },
        ['a1'],
      ],
      [
        'the page stored and woken',
        async () => {
          await store.getLayerCanvas('B', 'b1');
          await store.getLayerCanvas('A', 'a1');
        },
        [],
      ],
      ['a picture put into a live layer', () => store.importLayerBlob('A', 'a2', image), ['a2']],
      [
        'another layer added and removed',
        () => {
          store.addLayer('A', 'a3');
          store.removeLayer('A', 'a3');
        },
        [],
      ],
      [
        'a picture put into a stored layer',
        async () => {
          await store.getLayerCanvas('B', 'b1');
          await store.importLayerBlob('A', 'a1', image);
        },
        ['a1'],
      ],
      [
        'a layer removed and added again under its id',
        () => {
          store.removeLayer('A', 'a2');
          store.addLayer('A', 'a2');
        },
        ['a2'],
      ],
      [
        'an empty change (an undo back to the state saved)',
        () => store.markDirty('A', 'a1', { x: 0, y: 0, w: 0, h: 0 }),
        ['a1'],
      ],
    ];
    for (const r of revisions()) seen.add(r);
    for (const [what, step, changes] of steps) {
      const before = revisions();
      await step();
      const after = revisions();
      const changed = ['a1', 'a2'].filter((_, i) => after[i] !== before[i]);
      expect(changed, what).toEqual(changes);
      for (const [i, layer] of ['a1', 'a2'].entries()) {
        if (!changes.includes(layer)) continue;
        expect(seen.has(after[i]), what).toBe(false);
        seen.add(after[i]);
      }
    }
    expect(store.layerRevision('A', 'gone')).toBe(-1);
    expect(store.layerRevision('Z', 'a1')).toBe(-1);
    store.removePage('A');
    store.registerPage('A', ['a1']);
    expect(seen.has(store.layerRevision('A', 'a1'))).toBe(false);
  });
});

describe('page raster store: pages still to come', () => {
  it('holds readers of an expected page until it arrives, the most recently wanted first, and shows its mips meanwhile', async () => {
    const store = new PageRasterStore(k1);
    await threePages(store);
    store.expectPages(['B', 'C']);
    const order: string[] = [];
    const canvasB = store.getLayerCanvas('B', 'b1').then((canvas) => (order.push('canvas B'), canvas));
    const imageC = store.exportLayerBlob('C', 'c1').then((image) => (order.push('image C'), image));
    // The first page reads at once.
    await store.getLayerCanvas('A', 'a1');
    expect(store.wantedPages()).toEqual(['C', 'B']);

    const source = createCanvas(k1.w, k1.h);
    ink(source, 50, 60, 200, 100);
    const picture = await canvasToPngBlob(source);
    await store.importLayerBlob('B', 'b1', picture);
    await store.importLayerBlob('C', 'c1', picture);
    expect(mipHasPixels(store, 'B', 'b1')).toBe(true);
    expect(store.livePageIds()).toEqual(['A']);
    expect(order).toEqual([]);

    let all = false;
    const allIn = store.allArrived().then(() => (all = true));
    store.pageArrived('C');
    expect(await imageC).toBe(picture);
    expect(all).toBe(false);
    store.pageArrived('B');
    // Woken with the picture in, not blank with the picture put over a stroke later.
    expect(pixelDigest(await canvasB)).toBe(pixelDigest(source));
    await allIn;
    expect(order).toEqual(['image C', 'canvas B']);
  });

  it('lets the readers of an expected page go on when the page is removed', async () => {
    const store = new PageRasterStore(k1);
    await threePages(store);
    store.expectPages(['B']);
    const reading = store.exportLayerBlob('B', 'b1');
    store.removePage('B');
    await expect(reading).rejects.toThrow('unknown page: B');
    expect(store.isPageExpected('B')).toBe(false);
    await store.allArrived();
  });
});

describe('page raster store: damage', () => {
  it('answers the union of the last changes, none at the current revision, "all" past the log', async () => {
    const store = new PageRasterStore(k1);
    store.registerPage('A', ['a1']);
    await store.getLayerCanvas('A', 'a1');
    const r = store.revision('A');
    expect(store.damageSince('A', r)).toBeNull();
    store.markDirty('A', 'a1', { x: 10, y: 10, w: 5, h: 5 });
    store.markDirty('A', 'a1', { x: 100, y: 20, w: 10, h: 10 });
    store.markDirty('A', 'a1', { x: 50, y: 200, w: 1, h: 1 });
    expect(store.damageSince('A', r)).toEqual({ x: 10, y: 10, w: 100, h: 191 });
    expect(store.damageSince('A', r + 99)).toBe('all');
    for (let i = 0; i < 46; i++) store.markDirty('A', 'a1', { x: 0, y: 0, w: 1, h: 1 });
    expect(store.damageSince('A', r + 1)).toEqual({ x: 0, y: 0, w: 110, h: 201 });
    expect(store.damageSince('A', r)).toBe('all');
    store.addLayer('A', 'a2');
    expect(store.damageSince('A', store.revision('A') - 1)).toBe('all');
  });

  it('logs the clipped damage and redraws the mip over it plus one mip pixel (4762 × 6735 page)', async () => {
    const store = new PageRasterStore(pagePixelSize(8));
    store.registerPage('A', ['a1']);
    await store.getLayerCanvas('A', 'a1');
    const mip = ownWholeMip(store, 'A', 'a1');
    expect([mip.width, mip.height]).toEqual([596, 842]);
    const mctx = context2d(mip);
    mctx.fillStyle = '#ff0000';
    mctx.fillRect(0, 0, mip.width, mip.height);
    const r = store.revision('A');
    store.markDirty('A', 'a1', { x: 100.5, y: 200.2, w: 10, h: 5 });
    expect(store.damageSince('A', r)).toEqual({ x: 100, y: 200, w: 11, h: 6 });
    // The layer is empty, so the redrawn mip area turns transparent and nothing else does.
    const cleared: string[] = [];
    const data = mctx.getImageData(0, 0, 40, 40).data;
    for (let y = 0; y < 40; y++) {
      for (let x = 0; x < 40; x++) if (data[(y * 40 + x) * 4 + 3] === 0) cleared.push(`${x},${y}`);
    }
    expect(cleared).toEqual(['12,25', '13,25', '14,25', '12,26', '13,26', '14,26']);
  });

  it('redraws the mip only over the parts of a change, and logs the whole of it', async () => {
    const store = new PageRasterStore(pagePixelSize(8));
    store.registerPage('A', ['a1']);
    const layer = await store.getLayerCanvas('A', 'a1');
    const mctx = context2d(ownWholeMip(store, 'A', 'a1'));
    mctx.fillStyle = '#ff0000';
    mctx.fillRect(0, 0, 40, 40);
    // Ink in the second part only, and between the parts, where the mip must stay as it was.
    ink(layer, 200, 16, 40, 8);
    ink(layer, 100, 100, 30, 30);
    const r = store.revision('A');
    const parts = [
      { x: 0, y: 0, w: 64, h: 16 },
      { x: 192, y: 16, w: 64, h: 16 },
    ];
    store.markDirty('A', 'a1', { x: 0, y: 0, w: 256, h: 32 }, parts);
    expect(store.damageSince('A', r)).toEqual({ x: 0, y: 0, w: 256, h: 32 });
    const at = (x: number, y: number) => [...mctx.getImageData(x, y, 1, 1).data];
    expect(at(3, 1)[3]).toBe(0);
    expect(at(27, 2)).not.toEqual([255, 0, 0, 255]);
    expect(at(27, 2)[3]).toBeGreaterThan(0);
    expect(at(14, 14)).toEqual([255, 0, 0, 255]);
  });
});

describe('page raster store: a mip that catches up over the next frames', () => {
  // Tile runs of a long stroke over a 595 × 842 page, some crossing the page's edges.
  const parts = [
    { x: 0, y: 0, w: 256, h: 128 },
    { x: 128, y: 128, w: 128, h: 128 },
    { x: 256, y: 256, w: 384, h: 128 },
    { x: 512, y: 384, w: 128, h: 128 },
    { x: 384, y: 768, w: 256, h: 128 },
  ];
  const whole = { x: 0, y: 0, w: 640, h: 896 };
  const mipPixels = (mip: LayerMip) => [
    ...context2d(wholeMip({ mipSize: { w: 75, h: 106 } }, mip)).getImageData(0, 0, 75, 106).data,
  ];

  // A layer with ink where the parts lie and elsewhere, and a mip that is red until redrawn.
  async function inked(store: PageRasterStore): Promise<HTMLCanvasElement> {
    store.registerPage('A', ['a1']);
    store.registerPage('B', ['b1']);
    const layer = await store.getLayerCanvas('A', 'a1');
    const ctx = context2d(layer);
    for (let i = 0; i < 14; i++) {
      ctx.fillStyle = `rgba(${18 * i}, 70, ${250 - 18 * i}, ${0.25 + i / 20})`;
      ctx.fillRect((i * 83) % 560, (i * 131) % 800, 3 + i * 7, 2 + i * 5);
    }
    const mctx = context2d(ownWholeMip(store, 'A', 'a1'));
    mctx.fillStyle = '#ff0000';
    mctx.fillRect(0, 0, 75, 106);
    return layer;
  }

  it.each([
    ['the frames after the change', async () => undefined],
    ['a reader of the mip', async (store: PageRasterStore) => void store.getMip('A', 'a1')],
    [
      'another change of the layer',
      async (store: PageRasterStore, layer: HTMLCanvasElement) => {
        ink(layer, 300, 300, 40, 40, '#00ff00');
        store.markDirty('A', 'a1', { x: 300, y: 300, w: 40, h: 40 });
      },
    ],
    ['the page being stored', async (store: PageRasterStore) => void (await store.getLayerCanvas('B', 'b1'))],
  ] as const)('ends exactly as a mip redrawn at once, caught up by %s', async (_name, meanwhile) => {
    const atOnce = new PageRasterStore(k1, { maxLivePages: 1 });
    const layerAtOnce = await inked(atOnce);
    atOnce.markDirty('A', 'a1', whole, parts);
    await meanwhile(atOnce, layerAtOnce);
    const expected = mipPixels(atOnce.getMip('A', 'a1'));

    const later = new PageRasterStore(k1, { maxLivePages: 1 });
    const layer = await inked(later);
    const r = later.revision('A');
    const caught: typeof parts = [];
    later.markDirty('A', 'a1', whole, parts, (part) => caught.push(part));
    // Nothing is redrawn or shown anew in the frame of the change.
    expect(caught).toEqual([]);
    expect(later.damageSince('A', r)).toBeNull();
    expect(mipPixels(later.shownMip('A', 'a1')).slice(0, 4)).toEqual([255, 0, 0, 255]);
    await meanwhile(later, layer);
    await expect.poll(() => caught.length, { timeout: 30_000 }).toBe(parts.length);
    expect(caught).toEqual(parts);
    expect(mipPixels(later.shownMip('A', 'a1'))).toEqual(expected);
    expect(mipPixels(later.getMip('A', 'a1'))).toEqual(expected);
  });

  // Parts of a change that go into the layer later: each filled with its own colour.
  const fill = (part: { x: number; y: number; w: number; h: number }, canvas: HTMLCanvasElement) => {
    const i = parts.indexOf(part);
    const ctx = context2d(canvas);
    ctx.fillStyle = `rgba(${40 * i}, 200, ${250 - 40 * i}, 0.6)`;
    ctx.fillRect(part.x, part.y, part.w, part.h);
  };

  // Readers of a layer right after a change, each answering what it read.
  const readers: [string, (store: PageRasterStore) => Promise<unknown>][] = [
    ['a reader of the canvas', async (store) => pixelDigest(store.peekLayerCanvas('A', 'a1')!)],
    ['a waker of the page', async (store) => pixelDigest(await store.getLayerCanvas('A', 'a1'))],
    ['a save', async (store) => (await store.exportLayerBlob('A', 'a1'))!.arrayBuffer().then(byteDigest)],
    [
      'storing the page',
      async (store) => {
        await store.getLayerCanvas('B', 'b1');
        return pixelDigest(await store.getLayerCanvas('A', 'a1'));
      },
    ],
    ['the mip', async (store) => mipPixels(store.getMip('A', 'a1'))],
  ];
  it.each(readers)(
    'gives %s a change going into the layer part by part as if it went in at once',
    async (_name, read) => {
      const atOnce = new PageRasterStore(k1, { maxLivePages: 1 });
      const layerAtOnce = await inked(atOnce);
      for (const part of parts) fill(part, layerAtOnce);
      atOnce.markDirty('A', 'a1', whole, parts);

      const later = new PageRasterStore(k1, { maxLivePages: 1 });
      const layer = await inked(later);
      const untouched = pixelDigest(layer);
      const written: typeof parts = [];
      later.markDirtyLater(
        'A',
        'a1',
        whole,
        parts,
        (part, canvas) => {
          written.push(part);
          fill(part, canvas);
        },
        () => undefined,
      );
      // Nothing goes in in the frame of the change, and the screen's view of the canvas shows that.
      expect(written).toEqual([]);
      expect(pixelDigest(later.shownLayerCanvas('A', 'a1')!)).toBe(untouched);
      expect(await read(later)).toEqual(await read(atOnce));
      expect([...written].sort((x, y) => parts.indexOf(x) - parts.indexOf(y))).toEqual(parts);
    },
  );

  it('writes a change given part by part into the layer over the frames after it', async () => {
    const store = new PageRasterStore(k1);
    const layer = await inked(store);
    const copy = createCanvas(k1.w, k1.h);
    context2d(copy).drawImage(layer, 0, 0);
    for (const part of parts) fill(part, copy);
    let caught = 0;
    store.markDirtyLater('A', 'a1', whole, parts, fill, () => caught++);
    await expect.poll(() => caught, { timeout: 30_000 }).toBe(parts.length);
    expect(pixelDigest(store.shownLayerCanvas('A', 'a1')!)).toBe(pixelDigest(copy));
  });

  it('logs each part as damage when its mip is redrawn', async () => {
    const store = new PageRasterStore(k1);
    await inked(store);
    const r = store.revision('A');
    let done = 0;
    store.markDirty('A', 'a1', whole, parts, () => done++);
    await expect.poll(() => done, { timeout: 30_000 }).toBe(parts.length);
    // The parts cut to the page.
    expect(store.damageSince('A', r)).toEqual({ x: 0, y: 0, w: 595, h: 842 });
    const latest = store.revision('A');
    store.markDirty('A', 'a1', { x: 10, y: 10, w: 5, h: 5 }, [{ x: 10, y: 10, w: 5, h: 5 }], () => done++);
    await expect.poll(() => done, { timeout: 30_000 }).toBe(parts.length + 1);
    expect(store.damageSince('A', latest)).toEqual({ x: 10, y: 10, w: 5, h: 5 });
  });
});

describe('page raster store at the default resolution', () => {
  it(
    'keeps a page of four layers pixel for pixel through eviction and waking',
    async () => {
      const store = new PageRasterStore(pagePixelSize(8));
      const layers = ['l1', 'l2', 'l3', 'l4'];
      store.registerPage('A', layers);
      store.registerPage('B', ['b1']);
      store.registerPage('C', ['c1']);
      const digests: string[] = [];
      for (const [i, id] of layers.entries()) {
        const c = await store.getLayerCanvas('A', id);
        const ctx = context2d(c);
        ctx.strokeStyle = ['#e53935', '#1e88e5', '#43a047', '#000000'][i];
        ctx.globalAlpha = i === 3 ? 0.4 : 1;
        ctx.lineWidth = 6 + i * 5;
        ctx.lineCap = 'round';
        ctx.beginPath();
        ctx.moveTo(300 + i * 700, 500);
        ctx.quadraticCurveTo(2400, 3000 + i * 300, 4500 - i * 400, 6400);
        ctx.stroke();
        ctx.globalAlpha = 1;
        store.markDirty('A', id, { x: 0, y: 0, w: c.width, h: c.height });
        digests.push(pixelDigest(c));
      }
      await store.getLayerCanvas('B', 'b1');
      await store.getLayerCanvas('C', 'c1');
      expect(store.livePageIds()).toEqual(['C', 'B']);
      for (const id of layers) expect(store.peekLayerCanvas('A', id)).toBeNull();
      const back: string[] = [];
      for (const id of layers) back.push(pixelDigest(await store.getLayerCanvas('A', id)));
      expect(back).toEqual(digests);
    },
    heavyTestTimeoutMs,
  );
});
