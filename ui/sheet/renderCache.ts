// The composited layers of the sheet at screen resolution. A frame repaints only the
// damaged region; while the view moves a large stage is drawn into a smaller canvas and
// stretched, and the next still frame repaints in full.

import { context2d, createCanvas, drawPart, releaseCanvas } from '../model/canvas';
import { motionReduction } from './camera';
import { intersectRect, type DamageArea, type Rect } from '../model/rects';

/**
 * A layer or the overlay: its pixels per page pixel and its alpha. The canvas holds the
 * source's pixels from (`x`, `y`) on (0 when absent); outside it the source is transparent.
 */
export interface RenderSource {
  canvas: HTMLCanvasElement;
  f: number;
  alpha: number;
  x?: number;
  y?: number;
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
  /** An approximate frame of a moving view: a still frame should be asked for soon after. */
  coarse: boolean;
  /** The stage's device pixels whose picture changed since the last frame. */
  dirty: DamageArea;
}

/** Default pixel budget of a moving frame. */
export const defaultMotionBudgetPx = 2_500_000;

/** The frame key: the request's key, size, camera, transform and visible region. */
export function frameKey(q: RenderRequest): string {
  const t = q.transform;
  return [
    q.key,
    q.width,
    q.height,
    q.cam.x,
    q.cam.y,
    q.cam.scale,
    t.a,
    t.b,
    t.c,
    t.d,
    t.e,
    t.f,
    q.visible.x,
    q.visible.y,
    q.visible.w,
    q.visible.h,
  ].join('|');
}

/** What a frame shows apart from where the camera stands: a pan keeps it. */
export function viewKey(q: RenderRequest): string {
  const t = q.transform;
  return [q.key, q.width, q.height, q.cam.scale, t.a, t.b, t.c, t.d, t.e, t.f].join('|');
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

/**
 * How a painted canvas of `w` × `h` moves when the camera goes from `from` to `to`: whole
 * device pixels (nx, ny) and the camera position those shifted pixels really show; null
 * when the picture cannot simply move (rotation) or nothing of it stays on the canvas.
 */
export function scrollShift(
  q: Pick<RenderRequest, 'transform' | 'cam'>,
  from: { x: number; y: number },
  rx: number,
  ry: number,
  w: number,
  h: number,
): { nx: number; ny: number; x: number; y: number } | null {
  const t = q.transform;
  if (t.b !== 0 || t.c !== 0) return null;
  const kx = q.cam.scale * t.a * rx;
  const ky = q.cam.scale * t.d * ry;
  if (!(kx > 0) || !(ky > 0)) return null;
  const nx = Math.round((from.x - q.cam.x) * kx);
  const ny = Math.round((from.y - q.cam.y) * ky);
  if (Math.abs(nx) >= w || Math.abs(ny) >= h) return null;
  return { nx, ny, x: from.x - nx / kx, y: from.y - ny / ky };
}

/** The strips of a `w` × `h` canvas that a shift by (nx, ny) leaves empty. */
export function exposedStrips(nx: number, ny: number, w: number, h: number): Rect[] {
  const strips: Rect[] = [];
  if (ny > 0) strips.push({ x: 0, y: 0, w, h: ny });
  if (ny < 0) strips.push({ x: 0, y: h + ny, w, h: -ny });
  const y = Math.max(0, ny);
  const rows = h - Math.abs(ny);
  if (nx > 0) strips.push({ x: 0, y, w: nx, h: rows });
  if (nx < 0) strips.push({ x: w + nx, y, w: -nx, h: rows });
  return strips;
}

// One canvas of the cache, the spare it moves its picture into, and what it shows: the
// view key and the camera position of its pixels (null when they match no camera).
interface Surface {
  canvas: HTMLCanvasElement;
  spare: HTMLCanvasElement | null;
  shown: { view: string; x: number; y: number } | null;
}

/** The stage's cache of composited layers. */
export class ViewportRenderCache {
  readonly motionBudgetPx: number;
  private full: Surface | null = null;
  private coarse: Surface | null = null;
  private valid: string | null = null;

  constructor(motionBudgetPx = defaultMotionBudgetPx) {
    this.motionBudgetPx = motionBudgetPx;
  }

  /**
   * Renders a frame, repainting only what the damage and the key require. A moving view
   * moves the pixels it already has and paints only the strips that come into view.
   */
  render(q: RenderRequest): RenderResult {
    const key = frameKey(q);
    const a = motionReduction(q.width, q.height, this.motionBudgetPx);
    if (q.moving && a < 0.95) {
      const w = Math.max(1, Math.ceil(q.width * a));
      const h = Math.max(1, Math.ceil(q.height * a));
      this.coarse = sized(this.coarse, w, h);
      this.valid = null;
      this.moveOrPaint(this.coarse, q, w / q.width, h / q.height);
      return { canvas: this.coarse.canvas, w, h, coarse: true, dirty: 'all' };
    }
    const fresh = !this.full || this.full.canvas.width !== q.width || this.full.canvas.height !== q.height;
    this.full = sized(this.full, q.width, q.height);
    if (fresh) this.valid = null;
    if (q.moving && this.valid !== key) {
      const exact = this.moveOrPaint(this.full, q, 1, 1);
      this.valid = exact ? key : null;
      return { canvas: this.full.canvas, w: q.width, h: q.height, coarse: !exact, dirty: 'all' };
    }
    let dirty: DamageArea = 'all';
    if (this.valid === key && q.damage !== 'all') {
      dirty = q.damage && damageClip(q, q.damage);
      if (dirty) this.paint(this.full.canvas, q, 1, 1, dirty);
    } else {
      this.paint(this.full.canvas, q, 1, 1, null);
      this.full.shown = { view: viewKey(q), x: q.cam.x, y: q.cam.y };
      this.valid = key;
    }
    return { canvas: this.full.canvas, w: q.width, h: q.height, coarse: false, dirty };
  }

  /** Frees both canvases and forgets the frame. */
  dispose(): void {
    for (const s of [this.full, this.coarse]) {
      releaseCanvas(s?.canvas);
      releaseCanvas(s?.spare);
    }
    this.full = null;
    this.coarse = null;
    this.valid = null;
  }

  // A moving frame: the picture shifted by whole pixels when the view only panned, else
  // painted anew. True when the result is what a still frame would show.
  private moveOrPaint(surface: Surface, q: RenderRequest, rx: number, ry: number): boolean {
    const { width: w, height: h } = surface.canvas;
    const view = viewKey(q);
    const shift =
      surface.shown && surface.shown.view === view ? scrollShift(q, surface.shown, rx, ry, w, h) : null;
    if (!shift) {
      this.paint(surface.canvas, q, rx, ry, null);
      surface.shown = { view, x: q.cam.x, y: q.cam.y };
      return true;
    }
    const spare = sized(
      { canvas: surface.spare ?? createCanvas(w, h), spare: null, shown: null },
      w,
      h,
    ).canvas;
    const sctx = context2d(spare);
    sctx.save();
    sctx.setTransform(1, 0, 0, 1, 0, 0);
    sctx.globalCompositeOperation = 'copy';
    sctx.drawImage(surface.canvas, shift.nx, shift.ny);
    sctx.restore();
    surface.spare = surface.canvas;
    surface.canvas = spare;
    surface.shown = { view, x: shift.x, y: shift.y };
    // The strips are painted for the camera the moved pixels show, so the seams match.
    const moved = { ...q, cam: { ...q.cam, x: shift.x, y: shift.y }, visible: widened(q, rx, ry) };
    for (const strip of exposedStrips(shift.nx, shift.ny, w, h)) this.paint(spare, moved, rx, ry, strip);
    if (q.damage === 'all') this.paint(spare, moved, rx, ry, null);
    else if (q.damage) {
      const clip = damageClip(moved, q.damage);
      if (clip) this.paint(spare, moved, rx, ry, scaleRect(clip, rx, ry, w, h));
    }
    return false;
  }

  private paint(
    canvas: HTMLCanvasElement,
    q: RenderRequest,
    rx: number,
    ry: number,
    clip: Rect | null,
  ): void {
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
    const m = new DOMMatrix([t.a * rx, t.b * ry, t.c * rx, t.d * ry, t.e * rx, t.f * ry]);
    ctx.setTransform(m);
    const v = clip ? pageAreaOf(clip, m, q) : q.visible;
    if (!v) {
      ctx.restore();
      return;
    }
    // Sources are drawn in their own pixels under the camera's transform, so that any part
    // of the visible region lands on exactly the pixels the whole of it would.
    ctx.scale(q.cam.scale, q.cam.scale);
    ctx.translate(-q.cam.x, -q.cam.y);
    for (const s of q.sources) {
      if (!(s.alpha > 0)) continue;
      const { f } = s;
      ctx.save();
      ctx.scale(1 / f, 1 / f);
      ctx.globalAlpha = s.alpha;
      const area = { x: v.x * f, y: v.y * f, w: v.w * f, h: v.h * f };
      drawPart(ctx, s.canvas, { x: s.x ?? 0, y: s.y ?? 0 }, area, area);
      ctx.restore();
    }
    ctx.restore();
  }
}

// The part of the visible region that can reach a clip box of the canvas, with two page
// pixels to spare so that filtering near the box's edges reads the same pixels as a
// whole paint does. Drawing only that part keeps a small repaint small.
function pageAreaOf(clip: Rect, m: DOMMatrix, q: RenderRequest): Rect | null {
  const inv = m.inverse();
  const xs: number[] = [];
  const ys: number[] = [];
  for (const [x, y] of [
    [clip.x, clip.y],
    [clip.x + clip.w, clip.y],
    [clip.x, clip.y + clip.h],
    [clip.x + clip.w, clip.y + clip.h],
  ]) {
    const p = inv.transformPoint({ x, y });
    xs.push(p.x / q.cam.scale + q.cam.x);
    ys.push(p.y / q.cam.scale + q.cam.y);
  }
  const pad = 2 + 2 / (q.cam.scale * Math.min(1, Math.hypot(m.a, m.b)));
  const x0 = Math.floor(Math.min(...xs) - pad);
  const y0 = Math.floor(Math.min(...ys) - pad);
  const area = {
    x: x0,
    y: y0,
    w: Math.ceil(Math.max(...xs) + pad) - x0,
    h: Math.ceil(Math.max(...ys) + pad) - y0,
  };
  return intersectRect(area, q.visible);
}

// The surface at that size: made when missing, resized (forgetting its picture) otherwise.
function sized(surface: Surface | null, w: number, h: number): Surface {
  if (!surface) return { canvas: createCanvas(w, h), spare: null, shown: null };
  if (surface.canvas.width !== w || surface.canvas.height !== h) {
    surface.canvas.width = w;
    surface.canvas.height = h;
    surface.shown = null;
  }
  return surface;
}

// The visible region grown by a device pixel's worth of page: the moved camera may show up
// to half a pixel more on either side than the one asked for.
function widened(q: RenderRequest, rx: number, ry: number): Rect {
  const m =
    1 +
    Math.ceil(
      1 / Math.max(1e-6, q.cam.scale * Math.min(Math.abs(q.transform.a) * rx, Math.abs(q.transform.d) * ry)),
    );
  return { x: q.visible.x - m, y: q.visible.y - m, w: q.visible.w + 2 * m, h: q.visible.h + 2 * m };
}

// A box of the stage's device pixels on a canvas reduced by rx × ry, rounded outwards.
function scaleRect(r: Rect, rx: number, ry: number, w: number, h: number): Rect | null {
  const x = Math.floor(r.x * rx);
  const y = Math.floor(r.y * ry);
  return intersectRect(
    { x, y, w: Math.ceil((r.x + r.w) * rx) - x, h: Math.ceil((r.y + r.h) * ry) - y },
    { x: 0, y: 0, w, h },
  );
}
