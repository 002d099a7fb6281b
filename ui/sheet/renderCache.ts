// The composited layers of the sheet at screen resolution. A frame repaints only the
// damaged region; while the view moves a large stage is drawn into a smaller canvas and
// stretched, and the next still frame repaints in full.

import { context2d, createCanvas, releaseCanvas } from '../model/canvas';
import { motionReduction } from './camera';
import { intersectRect, type DamageArea, type Rect } from './rects';

/** A layer or the overlay: its pixels per page pixel and its alpha. */
export interface RenderSource {
  canvas: HTMLCanvasElement;
  f: number;
  alpha: number;
}

/** One frame to render. */
export interface RenderRequest {
  width: number;
  height: number;
  /** The stage context's transform (device-pixel ratio and rotation). */
  transform: DOMMatrix2DInit & { a: number; b: number; c: number; d: number; e: number; f: number };
  cam: { x: number; y: number; scale: number };
  visible: Rect;
  sources: RenderSource[];
  key: string;
  damage: DamageArea;
  moving: boolean;
}

/** The canvas to show and the size of its picture. */
export interface RenderResult {
  canvas: HTMLCanvasElement;
  w: number;
  h: number;
  coarse: boolean;
}

/** Default pixel budget of a moving frame. */
export const defaultMotionBudgetPx = 2_500_000;

/** The frame key: the request's key, size, camera, transform and visible region. */
export function frameKey(q: RenderRequest): string {
  const t = q.transform;
  return [q.key, q.width, q.height, q.cam.x, q.cam.y, q.cam.scale, t.a, t.b, t.c, t.d, t.e, t.f, q.visible.x, q.visible.y, q.visible.w, q.visible.h].join('|');
}

/** The device-pixel box to repaint for a page-pixel damage rectangle. */
export function damageClip(q: RenderRequest, damage: Rect): Rect | null {
  const anyMip = q.sources.some((s) => s.f < 1);
  const margin = 2 / q.cam.scale + (anyMip ? 16 : 1);
  const x0 = damage.x - margin;
  const y0 = damage.y - margin;
  const x1 = damage.x + damage.w + margin;
  const y1 = damage.y + damage.h + margin;
  const t = q.transform;
  const xs: number[] = [];
  const ys: number[] = [];
  for (const [px, py] of [
    [x0, y0],
    [x1, y0],
    [x0, y1],
    [x1, y1],
  ]) {
    const sx = (px - q.cam.x) * q.cam.scale;
    const sy = (py - q.cam.y) * q.cam.scale;
    xs.push(t.a * sx + t.c * sy + t.e);
    ys.push(t.b * sx + t.d * sy + t.f);
  }
  const left = Math.floor(Math.min(...xs));
  const top = Math.floor(Math.min(...ys));
  const box = { x: left, y: top, w: Math.ceil(Math.max(...xs)) - left, h: Math.ceil(Math.max(...ys)) - top };
  return intersectRect(box, { x: 0, y: 0, w: q.width, h: q.height });
}

/** The stage's cache of composited layers. */
export class ViewportRenderCache {
  readonly motionBudgetPx: number;
  private full: HTMLCanvasElement | null = null;
  private coarse: HTMLCanvasElement | null = null;
  private valid: string | null = null;

  constructor(motionBudgetPx = defaultMotionBudgetPx) {
    this.motionBudgetPx = motionBudgetPx;
  }

  /** Renders a frame, repainting only what the damage and the key require. */
  render(q: RenderRequest): RenderResult {
    const key = frameKey(q);
    const a = motionReduction(q.width, q.height, this.motionBudgetPx);
    if (q.moving && a < 0.95) {
      const w = Math.max(1, Math.ceil(q.width * a));
      const h = Math.max(1, Math.ceil(q.height * a));
      if (!this.coarse || this.coarse.width !== w || this.coarse.height !== h) {
        releaseCanvas(this.coarse);
        this.coarse = createCanvas(w, h);
      }
      this.paint(this.coarse, q, w / q.width, h / q.height, null);
      this.valid = null;
      return { canvas: this.coarse, w, h, coarse: true };
    }
    if (!this.full || this.full.width !== q.width || this.full.height !== q.height) {
      releaseCanvas(this.full);
      this.full = createCanvas(q.width, q.height);
      this.valid = null;
    }
    if (this.valid === key && q.damage !== 'all') {
      if (q.damage) {
        const clip = damageClip(q, q.damage);
        if (clip) this.paint(this.full, q, 1, 1, clip);
      }
    } else {
      this.paint(this.full, q, 1, 1, null);
      this.valid = key;
    }
    return { canvas: this.full, w: q.width, h: q.height, coarse: false };
  }

  /** Frees both canvases and forgets the frame. */
  dispose(): void {
    releaseCanvas(this.full);
    releaseCanvas(this.coarse);
    this.full = null;
    this.coarse = null;
    this.valid = null;
  }

  private paint(canvas: HTMLCanvasElement, q: RenderRequest, rx: number, ry: number, clip: Rect | null): void {
    const ctx = context2d(canvas);
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (clip) {
      ctx.beginPath();
      ctx.rect(clip.x, clip.y, clip.w, clip.h);
      ctx.clip();
      ctx.clearRect(clip.x, clip.y, clip.w, clip.h);
    } else {
      ctx.clearRect(0, 0, canvas.width, canvas.height);
    }
    const t = q.transform;
    ctx.setTransform(t.a * rx, t.b * ry, t.c * rx, t.d * ry, t.e * rx, t.f * ry);
    const v = q.visible;
    const dx = (v.x - q.cam.x) * q.cam.scale;
    const dy = (v.y - q.cam.y) * q.cam.scale;
    for (const s of q.sources) {
      if (!(s.alpha > 0)) continue;
      ctx.globalAlpha = s.alpha;
      ctx.drawImage(s.canvas, v.x * s.f, v.y * s.f, v.w * s.f, v.h * s.f, dx, dy, v.w * q.cam.scale, v.h * q.cam.scale);
    }
    ctx.restore();
  }
}
