import { describe, expect, it } from 'vitest';
import { MaxAlphaReduction, maxAlphaDownscale } from './thumbnail';

// A transparent picture with one opaque pixel per given point.
function picture(width: number, height: number, points: [number, number, number][]) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (const [x, y, alpha] of points) data.set([10, 20, 30, alpha], (y * width + x) * 4);
  return { data, width, height };
}

describe('thumbnails of line art', () => {
  it('keeps a one-pixel line visible at a twelfth of its size, in its own colour', () => {
    const diagonal = Array.from({ length: 120 }, (_, i) => [i, i, 255] as [number, number, number]);
    const out = maxAlphaDownscale(picture(120, 120, diagonal), 10, 10);
    for (let t = 0; t < 10; t++)
      expect([...out.subarray((t * 10 + t) * 4, (t * 10 + t) * 4 + 4)]).toEqual([10, 20, 30, 255]);
    expect(out[(0 * 10 + 9) * 4 + 3]).toBe(0);
  });

  it('takes the most opaque pixel of each area and leaves empty areas transparent', () => {
    const out = maxAlphaDownscale(
      picture(4, 2, [
        [0, 0, 40],
        [1, 1, 200],
        [3, 0, 0],
      ]),
      2,
      1,
    );
    expect([...out]).toEqual([10, 20, 30, 200, 0, 0, 0, 0]);
  });

  it('gives the same thumbnail fed in bands of rows as from the whole picture', () => {
    // Colours differ, and alphas repeat, so that which of the most opaque pixels wins shows.
    const data = Uint8ClampedArray.from({ length: 90 * 70 * 4 }, (_, i) =>
      i % 4 === 3 ? (((i >> 2) * 97) % 5) * 60 : (i * 31) % 256,
    );
    const whole = { data, width: 90, height: 70 };
    const reduction = new MaxAlphaReduction(90, 70, 7, 6);
    for (let top = 0; top < 70; top += 9) {
      const rows = Math.min(9, 70 - top);
      reduction.add({ data: data.slice(top * 90 * 4, (top + rows) * 90 * 4), width: 90, height: rows }, top);
    }
    expect([...reduction.out]).toEqual([...maxAlphaDownscale(whole, 7, 6)]);
  });

  it('gives from the part of a picture that has ink, placed, the thumbnail of the whole', () => {
    const points: [number, number, number][] = [
      [31, 22, 90],
      [57, 40, 255],
      [44, 31, 200],
    ];
    const whole = picture(90, 70, points);
    const [x, y, w, h] = [30, 20, 29, 23];
    const part = picture(
      w,
      h,
      points.map(([px, py, a]) => [px - x, py - y, a]),
    );
    const reduction = new MaxAlphaReduction(90, 70, 7, 6);
    reduction.add(part, y, x);
    expect([...reduction.out]).toEqual([...maxAlphaDownscale(whole, 7, 6)]);
  });
});
