// Rectangle arithmetic in page pixels for strokes, damage and the render cache.

import type { Rect } from './geometry';

export type { Rect };

/** What a renderer must repaint: nothing, one rectangle, or everything. */
export type DamageArea = Rect | 'all' | null;

/** x and y rounded down, the far edges rounded up. */
export function pixelRect(r: Rect): Rect {
  const x = Math.floor(r.x);
  const y = Math.floor(r.y);
  return { x, y, w: Math.ceil(r.x + r.w) - x, h: Math.ceil(r.y + r.h) - y };
}

/** The rectangle grown by m on every side. */
export function inflateRect(r: Rect, m: number): Rect {
  return { x: r.x - m, y: r.y - m, w: r.w + 2 * m, h: r.h + 2 * m };
}

/** Pixel-aligned and cut to [0, w) × [0, h); null when nothing is left. */
export function clipRect(r: Rect, w: number, h: number): Rect | null {
  const p = pixelRect(r);
  const x0 = Math.max(0, p.x);
  const y0 = Math.max(0, p.y);
  const x1 = Math.min(w, p.x + p.w);
  const y1 = Math.min(h, p.y + p.h);
  if (x1 <= x0 || y1 <= y0) return null;
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** The bounding rectangle of both; either may be null. */
export function unionRect(a: Rect | null, b: Rect | null): Rect | null {
  if (!a) return b ? { ...b } : null;
  if (!b) return { ...a };
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/** The overlap of two rectangles, or null when they do not overlap. */
export function intersectRect(a: Rect, b: Rect): Rect | null {
  const x0 = Math.max(a.x, b.x);
  const y0 = Math.max(a.y, b.y);
  const x1 = Math.min(a.x + a.w, b.x + b.w);
  const y1 = Math.min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return null;
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** The bounding box of two points grown by m on every side. */
export function segmentBounds(x0: number, y0: number, x1: number, y1: number, m: number): Rect {
  const x = Math.min(x0, x1) - m;
  const y = Math.min(y0, y1) - m;
  return { x, y, w: Math.abs(x1 - x0) + 2 * m, h: Math.abs(y1 - y0) + 2 * m };
}

/** Two repaint requests as one: "all" wins, otherwise their union. */
export function mergeDamage(a: DamageArea, b: DamageArea): DamageArea {
  if (a === 'all' || b === 'all') return 'all';
  return unionRect(a, b);
}

/** Whether two rectangles are equal in every field. */
export function sameRect(a: Rect | null, b: Rect | null): boolean {
  if (!a || !b) return a === b;
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
}

/**
 * The parts of `next` outside `prev` (which it contains) as up to four strips: above and
 * below across the full new width, left and right over the old rows only. Together with
 * `prev` they cover `next` exactly once.
 */
export function growthPieces(prev: Rect, next: Rect): Rect[] {
  const pieces: Rect[] = [];
  const add = (x: number, y: number, w: number, h: number) => {
    if (w > 0 && h > 0) pieces.push({ x, y, w, h });
  };
  add(next.x, next.y, next.w, prev.y - next.y);
  add(next.x, prev.y + prev.h, next.w, next.y + next.h - (prev.y + prev.h));
  add(next.x, prev.y, prev.x - next.x, prev.h);
  add(prev.x + prev.w, prev.y, next.x + next.w - (prev.x + prev.w), prev.h);
  return pieces;
}
