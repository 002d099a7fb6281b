// The geometry of brush strokes: the smoothed piece drawn for each new point, the stamps
// of a tapered G-pen stroke, and the snapping of lines and shapes.

/** A pointer position in page pixels with its pen pressure (1 without a pen). */
export interface StrokePoint {
  x: number;
  y: number;
  pressure: number;
}

/** The piece of a smoothed stroke drawn after its latest point. */
export type SmoothPiece =
  | { kind: 'line'; x0: number; y0: number; x1: number; y1: number }
  | { kind: 'quad'; x0: number; y0: number; cx: number; cy: number; x1: number; y1: number };

/**
 * The piece to draw once the last point was appended: a straight line while the stroke has
 * fewer than three points, otherwise a quadratic curve between the midpoints around the
 * second-to-last point, with that point as control. Null for a single point.
 */
export function smoothPiece(points: readonly StrokePoint[]): SmoothPiece | null {
  const n = points.length;
  if (n < 2) return null;
  if (n < 3) {
    const [a, b] = points;
    return { kind: 'line', x0: a.x, y0: a.y, x1: b.x, y1: b.y };
  }
  const a = points[n - 3];
  const b = points[n - 2];
  const c = points[n - 1];
  return {
    kind: 'quad',
    x0: (a.x + b.x) / 2,
    y0: (a.y + b.y) / 2,
    cx: b.x,
    cy: b.y,
    x1: (b.x + c.x) / 2,
    y1: (b.y + c.y) / 2,
  };
}

/** Every piece of a smoothed stroke, in the order they are drawn point by point. */
export function smoothPieces(points: readonly StrokePoint[]): SmoothPiece[] {
  const pieces: SmoothPiece[] = [];
  for (let n = 2; n <= points.length; n++) {
    const piece = smoothPiece(points.slice(Math.max(0, n - 3), n));
    if (piece) pieces.push(piece);
  }
  return pieces;
}

/** One filled circle of a tapered stroke. */
export interface Stamp {
  x: number;
  y: number;
  r: number;
}

/** Smallest radius of a stamp, in px. */
export const minStampRadius = 0.4;

/**
 * The stamps of a G-pen stroke of the given size: both ends narrow to 15 % of the radius
 * over min(half the length, 6 × size), the radius follows the pressure, and stamps lie at
 * most a quarter of the size plus one pixel apart. The last point itself is not stamped.
 */
export function gpenStamps(points: readonly StrokePoint[], size: number): Stamp[] {
  const R = size / 2;
  const radius = (r: number) => Math.max(minStampRadius, r);
  if (points.length === 0) return [];
  if (points.length === 1) {
    const p = points[0];
    return [{ x: p.x, y: p.y, r: radius(0.6 * R * p.pressure) }];
  }
  const lengths: number[] = [];
  let total = 0;
  for (let i = 1; i < points.length; i++) {
    const w = Math.hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    lengths.push(w);
    total += w;
  }
  const taper = Math.min(total / 2, 6 * size);
  const spacing = size * 0.25 + 1;
  const stamps: Stamp[] = [];
  let along = 0;
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1];
    const b = points[i];
    const w = lengths[i - 1];
    const n = Math.max(1, Math.ceil(w / spacing));
    for (let k = 0; k < n; k++) {
      const f = k / n;
      const s = along + w * f;
      const e = Math.min(s, total - s);
      const t = taper === 0 ? 1 : Math.min(1, e / taper);
      const p = a.pressure + (b.pressure - a.pressure) * f;
      stamps.push({
        x: a.x + (b.x - a.x) * f,
        y: a.y + (b.y - a.y) * f,
        r: radius(R * (0.15 + 0.85 * t) * p),
      });
    }
    along += w;
  }
  return stamps;
}

/** The point p seen from c with its direction rounded to a multiple of 45 degrees, length kept. */
export function snapAngle45(
  c: { x: number; y: number },
  p: { x: number; y: number },
): { x: number; y: number } {
  const dx = p.x - c.x;
  const dy = p.y - c.y;
  const len = Math.hypot(dx, dy);
  if (len === 0) return { x: p.x, y: p.y };
  const step = Math.PI / 4;
  const angle = Math.round(Math.atan2(dy, dx) / step) * step;
  return { x: c.x + Math.cos(angle) * len, y: c.y + Math.sin(angle) * len };
}

/** The corner opposite c of a square box: both sides the smaller of |dx| and |dy|, signs kept. */
export function snapSquare(
  c: { x: number; y: number },
  p: { x: number; y: number },
): { x: number; y: number } {
  const dx = p.x - c.x;
  const dy = p.y - c.y;
  const side = Math.min(Math.abs(dx), Math.abs(dy));
  return { x: c.x + (dx < 0 ? -side : side), y: c.y + (dy < 0 ? -side : side) };
}
