// The fill tool's pixel work: a scan-line flood fill with a colour tolerance on raw RGBA
// pixels, followed by a one-pixel dilation that closes the seam to anti-aliased ink.

/** Tolerance levels of the fill tool. */
export type FillTolerance = 'low' | 'mid' | 'high';

/** Largest RGBA distance from the seed pixel that is still filled, per level. */
export const fillTolerances: Readonly<Record<FillTolerance, number>> = { low: 12, mid: 40, high: 90 };

/** The levels in menu order. */
export const fillToleranceLevels: readonly FillTolerance[] = ['low', 'mid', 'high'];

/** An opaque colour's channels. */
export interface Rgb {
  r: number;
  g: number;
  b: number;
}

/** "#rgb" or "#rrggbb" (the "#" optional, space trimmed) as channels; null otherwise. */
export function parseHexColor(text: string): Rgb | null {
  let s = text.trim();
  if (s.startsWith('#')) s = s.slice(1);
  if (!/^[0-9a-fA-F]+$/.test(s)) return null;
  if (s.length === 3) {
    const [r, g, b] = [...s].map((c) => parseInt(c + c, 16));
    return { r, g, b };
  }
  if (s.length === 6) {
    return { r: parseInt(s.slice(0, 2), 16), g: parseInt(s.slice(2, 4), 16), b: parseInt(s.slice(4, 6), 16) };
  }
  return null;
}

/**
 * Fills, in place, the region of pixels connected to (x, y) whose RGBA distance from the
 * seed pixel is at most the tolerance, then paints one further ring around it when
 * `dilate`. Answers the number of pixels painted; nothing when the seed is outside.
 */
export function floodFillPixels(
  data: Uint8ClampedArray,
  W: number,
  H: number,
  x: number,
  y: number,
  rgb: Rgb,
  tolerance: number,
  dilate = true,
): number {
  if (!(x >= 0 && y >= 0 && x < W && y < H)) return 0;
  const seed = (y * W + x) * 4;
  const sr = data[seed];
  const sg = data[seed + 1];
  const sb = data[seed + 2];
  const sa = data[seed + 3];
  const tol2 = tolerance * tolerance;
  const mask = new Uint8Array(W * H);
  const matches = (i: number) => {
    const p = i * 4;
    const dr = data[p] - sr;
    const dg = data[p + 1] - sg;
    const db = data[p + 2] - sb;
    const da = data[p + 3] - sa;
    return dr * dr + dg * dg + db * db + da * da <= tol2;
  };
  const paint = (i: number) => {
    const p = i * 4;
    data[p] = rgb.r;
    data[p + 1] = rgb.g;
    data[p + 2] = rgb.b;
    data[p + 3] = 255;
  };
  // Matching is judged on the original pixels: a pixel is only painted once it is marked,
  // and marked pixels are never examined again.
  const open = (i: number) => mask[i] === 0 && matches(i);
  let painted = 0;
  const stack: number[] = [x, y];
  while (stack.length > 0) {
    const cy = stack.pop()!;
    let cx = stack.pop()!;
    const row = cy * W;
    if (!open(row + cx)) continue;
    while (cx > 0 && open(row + cx - 1)) cx--;
    let upOpen = false;
    let downOpen = false;
    while (cx < W && open(row + cx)) {
      const i = row + cx;
      mask[i] = 1;
      paint(i);
      painted++;
      if (cy > 0) {
        if (open(i - W)) {
          if (!upOpen) {
            stack.push(cx, cy - 1);
            upOpen = true;
          }
        } else upOpen = false;
      }
      if (cy + 1 < H) {
        if (open(i + W)) {
          if (!downOpen) {
            stack.push(cx, cy + 1);
            downOpen = true;
          }
        } else downOpen = false;
      }
      cx++;
    }
  }
  if (dilate) {
    const ring: number[] = [];
    for (let py = 0; py < H; py++) {
      for (let px = 0; px < W; px++) {
        const i = py * W + px;
        if (mask[i]) continue;
        if (
          (px > 0 && mask[i - 1]) ||
          (px + 1 < W && mask[i + 1]) ||
          (py > 0 && mask[i - W]) ||
          (py + 1 < H && mask[i + W])
        ) {
          ring.push(i);
        }
      }
    }
    for (const i of ring) paint(i);
    painted += ring.length;
  }
  return painted;
}

/** The flood fill on the whole canvas of a 2D context: read once, filled, written back at (0, 0). */
export function floodFill(
  ctx: CanvasRenderingContext2D,
  x: number,
  y: number,
  rgb: Rgb,
  tolerance: number,
  dilate = true,
): void {
  const W = ctx.canvas.width;
  const H = ctx.canvas.height;
  if (!(x >= 0 && y >= 0 && x < W && y < H)) return;
  const image = ctx.getImageData(0, 0, W, H);
  floodFillPixels(image.data, W, H, x, y, rgb, tolerance, dilate);
  ctx.putImageData(image, 0, 0);
}
