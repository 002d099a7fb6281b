import { describe, expect, it } from 'vitest';
import { context2d, createCanvas, drawPart, inkPart } from './canvas';

function pixels(canvas: HTMLCanvasElement): number[] {
  return [...context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data];
}

describe('a picture kept only where it has ink', () => {
  it.each([
    ['no ink', [], null],
    ['one pixel inside', [[10, 7]], { x: 8, y: 5, w: 5, h: 5 }],
    [
      'the corners, margin cut at the edges',
      [
        [0, 0],
        [39, 29],
      ],
      { x: 0, y: 0, w: 40, h: 30 },
    ],
    ['a faint pixel counts', [[20, 29, 1]], { x: 18, y: 27, w: 5, h: 3 }],
  ] as const)('finds the part of %s', (_name, points, expected) => {
    const data = new Uint8ClampedArray(40 * 30 * 4);
    for (const [x, y, alpha = 255] of points as readonly (readonly number[])[])
      data.set([x, y, 9, alpha], (y * 40 + x) * 4);
    const part = inkPart(data, 40, 30, 2);
    if (!expected) return expect(part).toBeNull();
    expect(part && { x: part.x, y: part.y, w: part.w, h: part.h }).toEqual(expected);
    // The part's pixels are the picture's at the same places.
    for (let y = 0; y < part!.h; y++)
      for (let x = 0; x < part!.w; x++) {
        const from = ((part!.y + y) * 40 + part!.x + x) * 4;
        expect([...part!.data.subarray((y * part!.w + x) * 4, (y * part!.w + x) * 4 + 4)]).toEqual([
          ...data.subarray(from, from + 4),
        ]);
      }
  });

  it('draws any area of the picture scaled and shifted as the whole picture draws it', () => {
    const whole = createCanvas(60, 80);
    const wctx = context2d(whole);
    wctx.fillStyle = 'rgba(200, 40, 90, 0.7)';
    wctx.fillRect(21, 30, 9, 14);
    wctx.fillStyle = '#102030';
    wctx.fillRect(34, 47, 3, 2);
    const found = inkPart(wctx.getImageData(0, 0, 60, 80).data, 60, 80, 2)!;
    const part = createCanvas(found.w, found.h);
    context2d(part).putImageData(new ImageData(found.data, found.w, found.h), 0, 0);
    for (const src of [
      { x: 0, y: 0, w: 60, h: 80 },
      { x: 25.5, y: 33.25, w: 20, h: 30 },
      { x: 30, y: 41, w: 30, h: 39 },
      { x: 0, y: 0, w: 15, h: 15 },
    ]) {
      const [a, b] = [createCanvas(150, 120), createCanvas(150, 120)];
      const dst = { x: 7, y: 3, w: 130, h: 110 };
      context2d(a).drawImage(whole, src.x, src.y, src.w, src.h, dst.x, dst.y, dst.w, dst.h);
      drawPart(context2d(b), part, found, src, dst);
      expect(pixels(b)).toEqual(pixels(a));
    }
  });
});
