// Decoding and encoding of layer pictures in a few workers. The web view decodes and
// encodes pictures on the thread that asks, and drawing a decoded picture into a canvas
// costs about as much as decoding it, so both happen in workers: the main thread only
// copies pixels in and out, in bands short enough to let frames through between them.
// Pictures are decoded by our own decoder where it can (straight into pixel buffers handed
// back after use, so a page switch asks for no new memory), else by the web view's.

import {
  canvasToPngBlob,
  context2d,
  createCanvas,
  downsampleInto,
  downsampleWith,
  inkPart,
  releaseCanvas,
} from './canvas';
import type { Size } from './geometry';
import { decodePngInto, engineLevels } from './pngDecode';

/** Workers decoding and encoding at once. */
export const pixelWorkerCount = 4;

// Rows a band read from a canvas holds are chosen so that one band costs the main thread a
// millisecond or two (bands put into a canvas are sized by time, below); bands are copied for
// up to this long before the page gets a frame.
const bandBytes = 4 << 20;
const sliceMs = 8;
// Reads of a canvas that changed while it was read in bands, before it is read in one piece.
const tornReadAttempts = 2;
// A worker frees the canvas it keeps for the next picture after this long without work, and
// pixel buffers handed back are freed after this long without a decode.
const workerIdleMs = 5000;
// The workers themselves end after this long without work: an idle worker keeps the garbage
// of its last pictures (tens of megabytes each) until a collection that may never come. The
// next use starts them again, which costs a page switch after a pause a few milliseconds.
export const workerStopMs = 20_000;

/** Rows of a band of a picture `width` pixels wide. */
export function bandRows(width: number): number {
  return Math.max(1, Math.floor(bandBytes / (Math.max(1, width) * 4)));
}

/**
 * Gives a buffer's memory back now instead of at the engine's next garbage collection, which
 * an idle page may not see for minutes: a page's pixels are over a hundred megabytes. The
 * buffer is unusable afterwards.
 */
export function freeBuffer(buffer: ArrayBufferLike): void {
  const b = buffer as ArrayBuffer & { transfer?: (length: number) => ArrayBuffer; detached?: boolean };
  if (b instanceof ArrayBuffer && !b.detached && typeof b.transfer === 'function') b.transfer(0);
}

/** Lets the page draw a frame and handle input before the next slice of work. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Reading a canvas for an encoding goes in smaller bands, a few after each frame: it runs
// while the user works (autosave), where a late frame is felt.
const readBandBytes = 1 << 20;
// How long a paced slice waits for a frame that does not come (a hidden page draws none).
const frameWaitMs = 100;
// Work that follows a frame ends this long after the frame began (its drawing counts), well
// before the next frame is due.
const frameWorkMs = 6;

// Resolves just after the page's next frame with the time it began, or with null once no
// frame has come for `frameWaitMs`.
function afterNextFrame(): Promise<number | null> {
  return new Promise((resolve) => {
    let done = false;
    const go = (frameStart: number | null) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      resolve(frameStart);
    };
    const timer = setTimeout(() => go(null), frameWaitMs);
    // The frame is drawn after its callbacks; a task queued from one runs once it is.
    requestAnimationFrame((start) => setTimeout(() => go(start), 0));
  });
}

/**
 * Paces work in slices that follow the page's frames: the function it answers resolves at once
 * while the current slice has time left, else just after the next frame, and the new slice
 * ends a few milliseconds after that frame began, well before the next is due. Yielding to the
 * event loop alone is not enough: the web view ran several slices back to back without a frame
 * between them. While frames do not come (a hidden page), slices follow plain yields instead.
 */
export function framePacer(workMs = frameWorkMs): () => Promise<void> {
  let sliceEnd = -Infinity;
  let framesCome = true;
  return async () => {
    if (performance.now() < sliceEnd) return;
    const frame = framesCome ? await afterNextFrame() : null;
    if (frame !== null) {
      sliceEnd = frame + workMs;
      return;
    }
    if (framesCome) {
      framesCome = false;
      requestAnimationFrame(() => {
        framesCome = true;
      });
    } else {
      await yieldToPage();
    }
    sliceEnd = performance.now() + sliceMs;
  };
}

// Putting a waking page's pixels follows each frame for this long: the page shows its mips
// meanwhile, so the frames are cheap and most of each one can go to the copy.
const putWorkMs = 12;

/** The pacing of the copies of one page's pixels: `putPixelsInBands` calls of a wake share it. */
export function putPacer(): () => Promise<void> {
  return framePacer(putWorkMs);
}

// A band put into a canvas is sized from the time the band before took, so that each takes
// about this long: putting the same bytes costs a few milliseconds into a canvas used before
// and ten times that into a new one, whose memory the system hands out page by page.
const putBandMs = 3;
// Bands put start at this share of a read band's rows and grow at most twofold a band.
const firstPutShare = 8;

/** The rows of the next band put, from the rows and time of the last one. */
export function nextPutRows(rows: number, ms: number, most: number): number {
  const fitting = ms > 0 ? Math.floor((rows * putBandMs) / ms) : most;
  return Math.max(1, Math.min(most, rows * 2, fitting));
}

/**
 * Copies straight RGBA pixels into the canvas's top-left corner, in bands, letting the page
 * draw between slices (paced by `turn`). The canvas must not be shown or drawn on until this ends.
 */
export async function putPixelsInBands(
  canvas: HTMLCanvasElement,
  pixels: ImageData,
  turn: () => Promise<void> = putPacer(),
): Promise<void> {
  const ctx = context2d(canvas);
  const { width, height } = pixels;
  const most = bandRows(width);
  let rows = Math.max(1, Math.floor(most / firstPutShare));
  for (let y = 0; y < height;) {
    await turn();
    const n = Math.min(rows, height - y);
    const band = new Uint8ClampedArray(
      pixels.data.buffer,
      pixels.data.byteOffset + y * width * 4,
      n * width * 4,
    );
    const start = performance.now();
    ctx.putImageData(new ImageData(band, width, n), 0, y);
    rows = nextPutRows(n, performance.now() - start, most);
    y += n;
  }
}

type Request =
  | { kind: 'pixels'; id: number; image: Blob; reuse: ArrayBuffer | null }
  | { kind: 'mip'; id: number; image: Blob; half: Size; mip: Size }
  | { kind: 'band'; id: number; w: number; h: number; y: number; rows: number; data: ArrayBuffer }
  | { kind: 'encode'; id: number }
  | { kind: 'drop'; id: number };

type Reply = {
  id: number;
  error?: string;
  blob?: Blob;
  /** For a mip: where its part with ink lies (`blank`: it has none). */
  x?: number;
  y?: number;
  blank?: boolean;
  w?: number;
  h?: number;
  data?: ArrayBuffer;
};

/**
 * A picture's mip as a decode gives it: the pixels of its part with ink (and a margin) from
 * (`x`, `y`) on, or null when it has no ink.
 */
export interface DecodedMip {
  pixels: ImageData | null;
  x: number;
  y: number;
}

/** Transparent mip pixels kept around a mip's ink: smoothing reads a pixel or two past an edge. */
export const mipInkMargin = 2;

// The body of a worker, sent to it as source text; it must use nothing but globals. It keeps
// one canvas for the next picture (new memory of a page's size costs several times what
// reused memory does), freed when the worker has been idle for a while.
function pixelWorkerMain(
  idleMs: number,
  downsample: typeof downsampleWith,
  decodePng: typeof decodePngInto,
  levelsOfEngine: typeof engineLevels,
  inkOf: typeof inkPart,
  inkMargin: number,
): void {
  type Canvas = OffscreenCanvas;
  let levels: Promise<Uint8Array | null> | null = null;
  let kept: Canvas | null = null;
  let idle: ReturnType<typeof setTimeout> | undefined;
  const encodes = new Map<number, Canvas | string>();
  const free = (c: Canvas) => {
    c.width = 0;
    c.height = 0;
  };
  const take = (w: number, h: number): Canvas => {
    const c = kept;
    kept = null;
    if (c && c.width === w && c.height === h) return c;
    if (c) free(c);
    return new OffscreenCanvas(w, h);
  };
  const keep = (c: Canvas) => {
    if (kept) free(kept);
    kept = c;
    clearTimeout(idle);
    idle = setTimeout(() => {
      if (kept) free(kept);
      kept = null;
    }, idleMs);
  };
  const ctxOf = (c: Canvas) => {
    const ctx = c.getContext('2d', { willReadFrequently: true });
    if (!ctx) throw new Error('2d context unavailable');
    return ctx;
  };
  const post = (reply: Reply, transfer: Transferable[] = []) => self.postMessage(reply, { transfer });
  // Gives a page-size buffer's memory back now, not at the worker's next garbage collection.
  const drop = (buffer: ArrayBuffer | null) => {
    const b = buffer as
      (ArrayBuffer & { transfer?: (length: number) => ArrayBuffer; detached?: boolean }) | null;
    if (b && !b.detached) b.transfer?.(0);
  };
  self.onmessage = async (event: MessageEvent<Request>) => {
    const m = event.data;
    try {
      if (m.kind === 'pixels') {
        // Whatever the own decoder cannot decode, or fails at, the web view's decodes.
        levels ??= levelsOfEngine().catch(() => null);
        const seen = await levels;
        const own = seen && (await decodePng(m.image, m.reuse, seen).catch(() => null));
        if (own) {
          post({ id: m.id, w: own.w, h: own.h, data: own.data }, [own.data]);
          return;
        }
        drop(m.reuse);
        const bitmap = await createImageBitmap(m.image);
        const { width: w, height: h } = bitmap;
        const c = take(w, h);
        try {
          const ctx = ctxOf(c);
          ctx.clearRect(0, 0, w, h);
          ctx.drawImage(bitmap, 0, 0);
          const data = ctx.getImageData(0, 0, w, h).data.buffer;
          post({ id: m.id, w, h, data }, [data]);
        } finally {
          bitmap.close();
          keep(c);
        }
      } else if (m.kind === 'mip') {
        const { half, mip } = m;
        const options: ImageBitmapOptions = {
          resizeWidth: half.w,
          resizeHeight: half.h,
          resizeQuality: 'high',
        };
        const bitmap = await createImageBitmap(m.image, options);
        const canvas = new OffscreenCanvas(mip.w, mip.h);
        try {
          const target = ctxOf(canvas);
          const all = { x: 0, y: 0, w: bitmap.width, h: bitmap.height };
          downsample((w, h) => new OffscreenCanvas(w, h), bitmap, all, target, { x: 0, y: 0, ...mip });
          const whole = target.getImageData(0, 0, mip.w, mip.h).data;
          const part = inkOf(whole, mip.w, mip.h, inkMargin);
          drop(whole.buffer);
          if (!part) post({ id: m.id, blank: true });
          else
            post({ id: m.id, x: part.x, y: part.y, w: part.w, h: part.h, data: part.data.buffer }, [
              part.data.buffer,
            ]);
        } finally {
          bitmap.close();
          free(canvas);
        }
      } else if (m.kind === 'band') {
        let c = encodes.get(m.id);
        if (c === undefined) {
          c = take(m.w, m.h);
          encodes.set(m.id, c);
        }
        if (typeof c !== 'string')
          ctxOf(c).putImageData(new ImageData(new Uint8ClampedArray(m.data), m.w, m.rows), 0, m.y);
        // A layer's bands add up to a page's size.
        drop(m.data);
      } else {
        const c = encodes.get(m.id);
        encodes.delete(m.id);
        if (typeof c === 'string') throw new Error(c);
        if (!c) throw new Error('nothing to encode');
        try {
          if (m.kind === 'encode') post({ id: m.id, blob: await c.convertToBlob({ type: 'image/png' }) });
        } finally {
          keep(c);
        }
      }
    } catch (error) {
      // A band that failed fails its encoding when it is asked for.
      if (m.kind === 'band') encodes.set(m.id, String(error));
      else post({ id: m.id, error: String(error) });
    }
  };
}

interface Waiting {
  resolve(reply: Reply): void;
  reject(error: unknown): void;
}

// The workers, started at their first use. Where workers or their canvases cannot run,
// or a worker fails, the work is done on the main thread instead.
export class PixelWorkers {
  private workers: Worker[] | null = null;
  private broken = false;
  private turn = 0;
  private nextId = 0;
  private waiting = new Map<number, Waiting>();
  private spareBuffers: ArrayBuffer[] = [];
  // Buffers of pixels a worker decoded, which nothing else holds: only these are reused.
  private given = new WeakSet<ArrayBuffer>();
  private spareTimer: ReturnType<typeof setTimeout> | undefined;
  private url: string | null = null;
  private users = 0;
  private stopTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly stopMs = workerStopMs) {}

  /** Whether the workers are started (they end after a while without work). */
  get running(): boolean {
    return this.workers !== null;
  }

  /**
   * A picture's straight RGBA pixels at its own size. Hand them to `recycle` once they have
   * been used, and the next decode fills the same memory.
   */
  async decodePixels(image: Blob): Promise<ImageData> {
    try {
      const reuse = this.spareBuffers.pop() ?? null;
      const reply = await this.call((id) => ({ kind: 'pixels', id, image, reuse }), reuse ? [reuse] : []);
      if (reply.data && reply.w && reply.h) {
        this.given.add(reply.data);
        return new ImageData(new Uint8ClampedArray(reply.data), reply.w, reply.h);
      }
    } catch {
      // Decoded here instead, which fails with the web view's own error.
    }
    const bitmap = await createImageBitmap(image);
    try {
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const ctx = context2d(canvas);
      ctx.drawImage(bitmap, 0, 0);
      const pixels = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
      canvas.width = 0;
      canvas.height = 0;
      return pixels;
    } finally {
      bitmap.close();
    }
  }

  /**
   * Takes back pixels `decodePixels` gave, which nobody may use any more. A few are kept for
   * the next decodes to fill; the others, and those kept once decoding has paused, give their
   * memory back at once rather than at the engine's next garbage collection.
   */
  recycle(pixels: ImageData): void {
    const buffer = pixels.data.buffer;
    if (!(buffer instanceof ArrayBuffer)) return;
    const ours = this.given.delete(buffer);
    if (!ours || this.spareBuffers.length >= pixelWorkerCount) {
      freeBuffer(buffer);
      return;
    }
    this.spareBuffers.push(buffer);
    clearTimeout(this.spareTimer);
    this.spareTimer = setTimeout(() => {
      for (const spare of this.spareBuffers.splice(0)) freeBuffer(spare);
    }, workerIdleMs);
  }

  /**
   * A picture's mip, `mip` in size: decoded scaled to `half`, then halved step by step, as
   * `downsampleInto` makes mips of the page's canvases; only its part with ink is answered.
   */
  async decodeMip(image: Blob, half: Size, mip: Size): Promise<DecodedMip> {
    try {
      const reply = await this.call((id) => ({ kind: 'mip', id, image, half, mip }));
      if (reply.blank) return { pixels: null, x: 0, y: 0 };
      if (reply.data && reply.w && reply.h)
        return {
          pixels: new ImageData(new Uint8ClampedArray(reply.data), reply.w, reply.h),
          x: reply.x ?? 0,
          y: reply.y ?? 0,
        };
    } catch {
      // Made here instead, which fails with the web view's own error.
    }
    const bitmap = await createImageBitmap(image, {
      resizeWidth: half.w,
      resizeHeight: half.h,
      resizeQuality: 'high',
    });
    const target = createCanvas(mip.w, mip.h);
    try {
      const all = { x: 0, y: 0, w: bitmap.width, h: bitmap.height };
      downsampleInto(bitmap, all, context2d(target), { x: 0, y: 0, ...mip });
      const part = inkPart(
        context2d(target).getImageData(0, 0, mip.w, mip.h).data,
        mip.w,
        mip.h,
        mipInkMargin,
      );
      return part
        ? { pixels: new ImageData(part.data, part.w, part.h), x: part.x, y: part.y }
        : { pixels: null, x: 0, y: 0 };
    } finally {
      bitmap.close();
      releaseCanvas(target);
    }
  }

  /**
   * The canvas as a PNG image. Its pixels are read in bands between frames and encoded in a
   * worker. `version` tells whether the canvas was drawn on while it was read: a mixed read is
   * made again, and after a few such attempts read in one piece.
   */
  async encodePng(canvas: HTMLCanvasElement, version?: () => number): Promise<Blob> {
    this.hold();
    try {
      return await this.encodeIn(canvas, version);
    } finally {
      this.release();
    }
  }

  private async encodeIn(canvas: HTMLCanvasElement, version?: () => number): Promise<Blob> {
    const worker = this.pick();
    if (!worker) return canvasToPngBlob(canvas);
    const { width: w, height: h } = canvas;
    if (w === 0 || h === 0) return canvasToPngBlob(canvas);
    for (let attempt = 0; ; attempt += 1) {
      const whole = attempt >= tornReadAttempts || !version;
      const id = this.nextId++;
      const before = version?.();
      const ctx = context2d(canvas);
      const rows = whole ? h : Math.max(1, Math.floor(readBandBytes / (w * 4)));
      // At least one band follows each frame, so the reading ends however long frames take.
      const turn = framePacer();
      for (let y = 0; y < h; y += rows) {
        if (!whole) await turn();
        const n = Math.min(rows, h - y);
        const data = ctx.getImageData(0, y, w, n).data.buffer;
        worker.postMessage({ kind: 'band', id, w, h, y, rows: n, data } satisfies Request, [data]);
      }
      if (!whole && version!() !== before) {
        worker.postMessage({ kind: 'drop', id } satisfies Request);
        continue;
      }
      try {
        const reply = await this.send(worker, { kind: 'encode', id });
        if (reply.blob) return reply.blob;
      } catch {
        // Encoded here instead, which fails with the web view's own error.
      }
      return canvasToPngBlob(canvas);
    }
  }

  private async call(request: (id: number) => Request, transfer: Transferable[] = []): Promise<Reply> {
    this.hold();
    try {
      const worker = this.pick();
      if (!worker) throw new Error('no workers');
      return await this.send(worker, request(this.nextId++), transfer);
    } finally {
      this.release();
    }
  }

  // Work that uses the workers holds them: they end only once nothing has held them for a while.
  private hold(): void {
    this.users += 1;
    clearTimeout(this.stopTimer);
  }

  private release(): void {
    this.users -= 1;
    if (this.users > 0 || !this.workers) return;
    this.stopTimer = setTimeout(() => {
      if (this.users > 0 || !this.workers) return;
      for (const worker of this.workers) worker.terminate();
      this.workers = null;
      if (this.url) URL.revokeObjectURL(this.url);
      this.url = null;
    }, this.stopMs);
  }

  private send(worker: Worker, request: Request, transfer: Transferable[] = []): Promise<Reply> {
    const done = new Promise<Reply>((resolve, reject) => this.waiting.set(request.id, { resolve, reject }));
    worker.postMessage(request, transfer);
    return done;
  }

  private pick(): Worker | null {
    if (this.broken || typeof OffscreenCanvas === 'undefined') return null;
    if (!this.workers) {
      try {
        const main = `(${pixelWorkerMain.toString()})(${workerIdleMs}, ${downsampleWith.toString()}, ${decodePngInto.toString()}, ${engineLevels.toString()}, ${inkPart.toString()}, ${mipInkMargin});`;
        const source = new Blob([main], { type: 'text/javascript' });
        const url = URL.createObjectURL(source);
        this.url = url;
        this.workers = Array.from({ length: pixelWorkerCount }, () => this.start(url));
      } catch {
        this.broken = true;
        return null;
      }
    }
    this.turn = (this.turn + 1) % this.workers.length;
    return this.workers[this.turn];
  }

  private start(url: string): Worker {
    const worker = new Worker(url);
    worker.onmessage = (event: MessageEvent<Reply>) => {
      const reply = event.data;
      const call = this.waiting.get(reply.id);
      this.waiting.delete(reply.id);
      if (!call) return;
      if (reply.error === undefined) call.resolve(reply);
      else call.reject(new Error(reply.error));
    };
    // A worker that cannot start fails every call waiting on any worker; they are done here.
    worker.onerror = () => {
      this.broken = true;
      for (const call of this.waiting.values()) call.reject(new Error('a worker failed'));
      this.waiting.clear();
    };
    return worker;
  }
}

/** The page's one set of picture workers. */
export const pixelWorkers = new PixelWorkers();
