import { describe, expect, it } from 'vitest';
import { exposedStrips, scrollShift } from './renderCache';

const at = (scale: number, x: number, y: number, t = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }) => ({
  transform: t,
  cam: { x, y, scale },
});

describe('moving a painted frame', () => {
  it.each([
    ['a pan by whole device pixels', at(1, 107, 203), 1, 1, { nx: -7, ny: -3, x: 107, y: 203 }],
    [
      'a pan at device-pixel ratio 2 and scale 0.5',
      at(0.5, 94, 210, { a: 2, b: 0, c: 0, d: 2, e: 0, f: 0 }),
      1,
      1,
      { nx: 6, ny: -10, x: 94, y: 210 },
    ],
    [
      'a part-pixel pan, rounded, with the camera it really shows',
      at(0.3, 102, 200),
      1,
      1,
      { nx: -1, ny: 0, x: 100 + 1 / 0.3, y: 200 },
    ],
    ['a pan on a reduced canvas', at(1, 110, 190), 0.5, 0.5, { nx: -5, ny: 5, x: 110, y: 190 }],
  ])('%s', (_, q, rx, ry, want) => {
    const got = scrollShift(q, { x: 100, y: 200 }, rx, ry, 1920, 1080)!;
    expect(got.nx).toBe(want.nx);
    expect(got.ny).toBe(want.ny);
    expect(got.x).toBeCloseTo(want.x, 9);
    expect(got.y).toBeCloseTo(want.y, 9);
  });

  it.each([
    ['a rotated view', at(1, 101, 200, { a: 0.9, b: 0.4, c: -0.4, d: 0.9, e: 0, f: 0 })],
    ['a jump beyond the canvas', at(1, 100 + 1920, 200)],
    ['a jump beyond its height', at(1, 100, 200 - 1080)],
  ])('is refused for %s', (_, q) => {
    expect(scrollShift(q, { x: 100, y: 200 }, 1, 1, 1920, 1080)).toBeNull();
  });

  it.each([
    [0, 0, []],
    [5, 0, [{ x: 0, y: 0, w: 5, h: 100 }]],
    [-5, 0, [{ x: 195, y: 0, w: 5, h: 100 }]],
    [0, 3, [{ x: 0, y: 0, w: 200, h: 3 }]],
    [
      -5,
      -3,
      [
        { x: 0, y: 97, w: 200, h: 3 },
        { x: 195, y: 0, w: 5, h: 97 },
      ],
    ],
    [
      5,
      3,
      [
        { x: 0, y: 0, w: 200, h: 3 },
        { x: 0, y: 3, w: 5, h: 97 },
      ],
    ],
  ])('leaves strips to paint after a shift of (%d, %d) on 200 × 100', (nx, ny, want) => {
    expect(exposedStrips(nx, ny, 200, 100)).toEqual(want);
  });
});
