// The "before" pixels of a stroke, gathered piece by piece as the stroke grows, so that a
// region is copied once, just before it first changes, and the layer is never copied whole.

import { context2d, createCanvas, releaseCanvas } from '../model/canvas';
import { clipRect, growthPieces, sameRect, unionRect, type Rect } from './rects';

interface Piece {
  x: number;
  y: number;
  pixels: HTMLCanvasElement;
}

/** The pixels a stroke's region held before the stroke. */
export class StrokeSnapshot {
  private union: Rect | null = null;
  private pieces: Piece[] = [];

  /** The region captured so far, or null. */
  get rect(): Rect | null {
    return this.union;
  }

  /** Adds a region of the layer; only its parts not captured before are copied. */
  extend(ctx: CanvasRenderingContext2D, rect: Rect): void {
    const r = clipRect(rect, ctx.canvas.width, ctx.canvas.height);
    if (!r) return;
    if (!this.union) {
      this.copy(ctx, r);
      this.union = r;
      return;
    }
    const next = unionRect(this.union, r)!;
    if (sameRect(next, this.union)) return;
    for (const piece of growthPieces(this.union, next)) this.copy(ctx, piece);
    this.union = next;
  }

  /** The captured region and its pixels as one block, or null; the pieces are freed. */
  finalize(): { rect: Rect; before: ImageData } | null {
    const rect = this.union;
    if (!rect) return null;
    const scratch = createCanvas(rect.w, rect.h);
    try {
      const ctx = context2d(scratch);
      for (const p of this.pieces) ctx.drawImage(p.pixels, p.x - rect.x, p.y - rect.y);
      return { rect, before: ctx.getImageData(0, 0, rect.w, rect.h) };
    } finally {
      releaseCanvas(scratch);
      this.dispose();
    }
  }

  /** Frees the pieces without assembling them. */
  dispose(): void {
    for (const p of this.pieces) releaseCanvas(p.pixels);
    this.pieces = [];
    this.union = null;
  }

  // A copy between canvases stays inside the canvas implementation. The piece is made to
  // draw at once: a deferred copy would hold a snapshot of the whole layer, and the layer's
  // next change (the eraser's, on every event) would then duplicate all of its pixels.
  private copy(ctx: CanvasRenderingContext2D, r: Rect): void {
    const pixels = createCanvas(r.w, r.h);
    const pctx = context2d(pixels);
    pctx.globalCompositeOperation = 'copy';
    pctx.drawImage(ctx.canvas, r.x, r.y, r.w, r.h, 0, 0, r.w, r.h);
    // Reading a pixel back is what makes the canvas draw its pending work now.
    pctx.getImageData(0, 0, 1, 1);
    this.pieces.push({ x: r.x, y: r.y, pixels });
  }
}
