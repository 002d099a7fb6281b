import { describe, expect, it } from 'vitest';
import { clampToolSize, toolMargin } from './brushes';
import {
  fitCamera,
  normalizeDegrees,
  panBy,
  parseZoomPercent,
  rotateAt,
  screenToPage,
  pageToScreen,
  scrollThumb,
  motionReduction,
  pageCoversView,
  zoomAt,
  zoomPercentText,
  visiblePageRect,
} from './camera';
import { fillTolerances, floodFillPixels, parseHexColor } from './floodFill';
import { growthPieces, clipRect, mergeDamage, pixelRect } from '../model/rects';
import { arrowHeadLength, nextShapeKind, shapeBoxFor, starPoints } from './shapeGeometry';
import { gpenStamps, smoothPiece, smoothPieces, snapAngle45, snapSquare } from './strokePlan';
import { applyToolKey } from './toolKeys';
import {
  brushSizeOf,
  defaultToolSettings,
  withTools,
  type ToolPatch,
  type ToolSettings,
} from './toolSettings';
import { grainAlpha } from './grain';

const pt = (x: number, y: number, pressure = 1) => ({ x, y, pressure });

describe('G-pen taper', () => {
  it('stamps a single click with 0.6 of the radius times the pressure, at least 0.4 px', () => {
    expect(gpenStamps([pt(5, 5, 0.5)], 20)).toEqual([{ x: 5, y: 5, r: 3 }]);
    expect(gpenStamps([pt(5, 5, 0.01)], 2)[0].r).toBe(0.4);
    expect(gpenStamps([], 10)).toEqual([]);
  });

  it('narrows both ends to 15 % and reaches full width after min(L/2, 6 × size)', () => {
    const size = 10;
    const stamps = gpenStamps([pt(0, 0), pt(400, 0)], size);
    const R = size / 2;
    expect(stamps[0].r).toBeCloseTo(0.15 * R);
    // Taper length is 60 px: the stamp at 30 px is halfway up, from 60 px on it is full.
    const at = (x: number) => stamps.find((s) => Math.abs(s.x - x) < 1e-9)!;
    const spacing = size * 0.25 + 1;
    const n = Math.ceil(400 / spacing);
    const step = 400 / n;
    const k30 = Math.round(30 / step);
    expect(at(k30 * step).r).toBeCloseTo(R * (0.15 + 0.85 * ((k30 * step) / 60)));
    expect(Math.max(...stamps.map((s) => s.r))).toBeCloseTo(R);
    expect(stamps[stamps.length - 1].x).toBeLessThan(400);
    expect(stamps.length).toBe(n);
  });

  it('halves the radius at half the pressure', () => {
    const full = gpenStamps([pt(0, 0, 1), pt(200, 0, 1)], 12);
    const half = gpenStamps([pt(0, 0, 0.5), pt(200, 0, 0.5)], 12);
    const mid = Math.floor(full.length / 2);
    expect(half[mid].r).toBeCloseTo(full[mid].r / 2);
  });

  it('uses the short taper of a short stroke: half its length', () => {
    const stamps = gpenStamps([pt(0, 0), pt(20, 0)], 10);
    // L = 20, T = 10: the middle stamp at 10 px is at full radius.
    const mid = stamps.find((s) => s.x === 10)!;
    expect(mid.r).toBeCloseTo(5);
  });
});

describe('smoothing', () => {
  it.each([
    [[pt(0, 0)], null],
    [[pt(0, 0), pt(10, 0)], { kind: 'line', x0: 0, y0: 0, x1: 10, y1: 0 }],
    [[pt(0, 0), pt(10, 0), pt(10, 10)], { kind: 'quad', x0: 5, y0: 0, cx: 10, cy: 0, x1: 10, y1: 5 }],
  ])('draws the piece for %j', (points, piece) => {
    expect(smoothPiece(points)).toEqual(piece);
  });

  it('replays a stroke as the same pieces drawn point by point', () => {
    const points = [pt(0, 0), pt(4, 2), pt(9, 9), pt(20, 3)];
    const live = [2, 3, 4].map((n) => smoothPiece(points.slice(0, n)));
    expect(smoothPieces(points)).toEqual(live);
  });
});

describe('snapping and shape boxes', () => {
  it('snaps lines to 45° keeping the length, and squares keeping the signs', () => {
    const s = snapAngle45({ x: 0, y: 0 }, { x: 10, y: 9 });
    expect(s.x).toBeCloseTo(Math.hypot(10, 9) / Math.SQRT2);
    expect(s.y).toBeCloseTo(s.x);
    expect(snapSquare({ x: 10, y: 10 }, { x: 0, y: 40 })).toEqual({ x: 0, y: 20 });
  });

  it('grows shapes from the centre with Ctrl, never the arrow', () => {
    expect(shapeBoxFor('rect', { x: 10, y: 10 }, { x: 20, y: 30 }, true)).toEqual({
      x0: 0,
      y0: -10,
      x1: 20,
      y1: 30,
    });
    expect(shapeBoxFor('arrow', { x: 10, y: 10 }, { x: 20, y: 30 }, true)).toEqual({
      x0: 10,
      y0: 10,
      x1: 20,
      y1: 30,
    });
  });

  it('puts a star of a 200 × 100 box at radius 50 and 20 about its centre, first point up', () => {
    const p = starPoints(0, 0, 200, 100);
    expect(p[0].x).toBeCloseTo(100);
    expect(p[0].y).toBeCloseTo(0);
    expect(Math.hypot(p[1].x - 100, p[1].y - 50)).toBeCloseTo(20);
    expect(p).toHaveLength(10);
  });

  it.each([
    [2, 14],
    [10, 32],
  ])('gives a width-%d arrow a head %d px long', (w, f) => expect(arrowHeadLength(w)).toBe(f));

  it('cycles the kinds back to the rectangle', () => expect(nextShapeKind('arrow')).toBe('rect'));
});

describe('tool sizes and keys', () => {
  it.each([
    [0.4, 1],
    [2.5, 3],
    [301, 300],
    [Number.NaN, 1],
  ])('clamps %d to %d', (v, r) => expect(clampToolSize(v)).toBe(r));

  it('gives the arrow its wide margin', () => {
    expect(toolMargin('shape', 10, 24, 'arrow')).toBe(35);
    expect(toolMargin('eraser', 10, 24, 'rect')).toBe(15);
    expect(toolMargin('brush', 10, 24, 'arrow')).toBe(8);
  });

  const fields = (over: ToolPatch = {}): ToolSettings => withTools(defaultToolSettings(), over);
  const keys = (s: ToolSettings, ...presses: [string, number?][]) =>
    presses.reduce<ToolSettings>((at, [id, index]) => applyToolKey(at, id, index) ?? at, s);

  it('sets presets and steps sizes per tool', () => {
    const f = keys(fields({ brushType: 'marker' }), ['sheet.sizePreset', 2]);
    expect(brushSizeOf(f)).toBe(30);
    expect(brushSizeOf(keys(f, ['sheet.sizeUp']))).toBe(32);
    const e = keys(fields({ tool: 'eraser', eraserSize: 10 }), ['sheet.sizeDown'], ['sheet.sizeDown']);
    expect(e.eraserSize).toBe(7);
    const t = keys(fields({ tool: 'text' }), ['sheet.sizePreset', 4]);
    expect(t.textSize).toBe(96);
  });

  it('selects the shape tool, then cycles its kind', () => {
    const f = keys(fields(), ['sheet.shape']);
    expect([f.tool, f.shapeKind]).toEqual(['shape', 'rect']);
    expect(keys(f, ['sheet.shape'], ['sheet.shape']).shapeKind).toBe('triangle');
    expect(applyToolKey(f, 'sheet.play')).toBe(null);
  });
});

describe('snapshot pieces', () => {
  it('covers the grown union exactly once', () => {
    const prev = { x: 10, y: 10, w: 10, h: 10 };
    const next = { x: 5, y: 8, w: 30, h: 20 };
    const pieces = growthPieces(prev, next);
    const cover = new Map<string, number>();
    for (const r of [prev, ...pieces])
      for (let y = r.y; y < r.y + r.h; y++)
        for (let x = r.x; x < r.x + r.w; x++) cover.set(`${x},${y}`, (cover.get(`${x},${y}`) ?? 0) + 1);
    expect(cover.size).toBe(30 * 20);
    expect([...cover.values()].every((c) => c === 1)).toBe(true);
    expect(pieces).toHaveLength(4);
  });

  it('reads no piece for a side that did not grow', () => {
    expect(growthPieces({ x: 0, y: 0, w: 10, h: 10 }, { x: 0, y: 0, w: 15, h: 10 })).toEqual([
      { x: 10, y: 0, w: 5, h: 10 },
    ]);
  });

  it('aligns and clips rectangles to the page', () => {
    expect(pixelRect({ x: 1.5, y: 2.2, w: 3, h: 1 })).toEqual({ x: 1, y: 2, w: 4, h: 2 });
    expect(clipRect({ x: -5, y: 8, w: 10, h: 10 }, 10, 10)).toEqual({ x: 0, y: 8, w: 5, h: 2 });
    expect(clipRect({ x: 20, y: 0, w: 5, h: 5 }, 10, 10)).toBeNull();
    expect(mergeDamage({ x: 0, y: 0, w: 1, h: 1 }, 'all')).toBe('all');
  });
});

describe('flood fill on raw pixels', () => {
  const red = { r: 255, g: 0, b: 0 };
  // 7 × 7 transparent with an opaque black ring from (1,1) to (5,5).
  function ring(edge = 255) {
    const W = 7;
    const data = new Uint8ClampedArray(W * W * 4);
    for (let y = 1; y <= 5; y++)
      for (let x = 1; x <= 5; x++)
        if (x === 1 || x === 5 || y === 1 || y === 5) data[(y * W + x) * 4 + 3] = edge;
    return data;
  }
  const alphaAt = (d: Uint8ClampedArray, x: number, y: number) => d[(y * 7 + x) * 4 + 3];
  const redAt = (d: Uint8ClampedArray, x: number, y: number) =>
    d[(y * 7 + x) * 4] === 255 && alphaAt(d, x, y) === 255;

  it('fills an empty area whole, opaque', () => {
    const d = new Uint8ClampedArray(5 * 4 * 4);
    expect(floodFillPixels(d, 5, 4, 2, 2, red, 40)).toBe(20);
    expect([...d.slice(0, 4)]).toEqual([255, 0, 0, 255]);
  });

  it('stops at an outline and paints one ring into it by dilation', () => {
    const d = ring();
    floodFillPixels(d, 7, 7, 3, 3, red, 40);
    expect(redAt(d, 3, 3) && redAt(d, 2, 2) && redAt(d, 4, 4)).toBe(true);
    // The ring's edge pixels next to the inside are painted, corners and the outside not.
    expect(redAt(d, 1, 3)).toBe(true);
    expect(redAt(d, 1, 1)).toBe(false);
    expect(alphaAt(d, 0, 3)).toBe(0);
  });

  it('reaches faint edges only with a high tolerance', () => {
    const low = ring(60);
    floodFillPixels(low, 7, 7, 3, 3, red, fillTolerances.low, false);
    expect(redAt(low, 1, 3)).toBe(false);
    const high = ring(60);
    floodFillPixels(high, 7, 7, 3, 3, red, fillTolerances.high, false);
    expect(redAt(high, 1, 3) && redAt(high, 0, 0)).toBe(true);
  });

  it('grows by one ring when the same spot is filled again with the same colour', () => {
    const d = ring();
    floodFillPixels(d, 7, 7, 3, 3, red, 40);
    floodFillPixels(d, 7, 7, 3, 3, red, 40);
    expect(redAt(d, 0, 3)).toBe(true);
  });

  it('ignores a seed outside the pixels', () => {
    expect(floodFillPixels(new Uint8ClampedArray(16), 2, 2, 2, 0, red, 40)).toBe(0);
  });

  it.each([
    ['#abc', { r: 0xaa, g: 0xbb, b: 0xcc }],
    [' E53935 ', { r: 0xe5, g: 0x39, b: 0x35 }],
    ['#abcd', null],
    ['red', null],
  ])('reads the colour %j', (text, rgb) => expect(parseHexColor(text)).toEqual(rgb));
});

describe('grain', () => {
  it.each([
    [0, 60],
    [0.29, 176],
    [0.3, 255],
    [0.99, 255],
  ])('gives r = %d the alpha %d', (r, a) => expect(grainAlpha(r)).toBe(a));
});

describe('camera', () => {
  const cam = { scale: 0.5, x: 100, y: 200 };

  it('keeps the page point under the cursor when zooming, within the limits', () => {
    const before = screenToPage(cam, 300, 150);
    const z = zoomAt(cam, 1.25, 300, 150, 0.1, 4);
    const after = screenToPage(z, 300, 150);
    expect(after.x).toBeCloseTo(before.x);
    expect(after.y).toBeCloseTo(before.y);
    expect(zoomAt({ ...cam, scale: 4 }, 1.25, 0, 0, 0.1, 4).scale).toBe(4);
    expect(zoomAt({ ...cam, scale: 0.1 }, 0.8, 0, 0, 0.1, 4)).toEqual({ ...cam, scale: 0.1 });
  });

  it('keeps the point at the pivot when rotating, and pans in screen directions', () => {
    const before = screenToPage(cam, 400, 300);
    const r = rotateAt(cam, Math.PI / 3, 400, 300);
    const after = screenToPage(r, 400, 300);
    expect(after.x).toBeCloseTo(before.x);
    expect(after.y).toBeCloseTo(before.y);
    const p = { x: 1234, y: 567 };
    const s = pageToScreen(r, p.x, p.y);
    const back = screenToPage(r, s.x, s.y);
    expect(back.x).toBeCloseTo(p.x);
    const moved = panBy(r, 10, 0);
    const s2 = pageToScreen(moved, p.x, p.y);
    expect(s2.x - s.x).toBeCloseTo(10);
    expect(s2.y - s.y).toBeCloseTo(0);
  });

  it('fits the page height to the view width when rotated by 90°', () => {
    const f = fitCamera(1000, 500, 595, 842, 0.94, Math.PI / 2);
    expect(f.scale).toBeCloseTo((500 / 595) * 0.94);
    const g = fitCamera(1000, 2000, 595, 842, 0.94, Math.PI / 2);
    expect(g.scale).toBeCloseTo((1000 / 842) * 0.94);
    expect(fitCamera(1000, 500, 595, 842).rot).toBeUndefined();
  });

  it.each([
    [360, 0],
    [190, -170],
    [-180, 180],
    [540, 180],
  ])('normalises %d° to %d°', (d, r) => expect(normalizeDegrees(d)).toBe(r));

  it.each([
    [0.0525, '5.25%'],
    [0.425, '42.5%'],
    [1.5, '150%'],
  ])('shows the scale %d as %s', (s, text) => expect(zoomPercentText(s)).toBe(text));

  it('reads a typed zoom and refuses nonsense', () => {
    expect(parseZoomPercent(' 150 %')).toBe(150);
    expect(parseZoomPercent('abc')).toBeNull();
    expect(parseZoomPercent('0')).toBeNull();
  });

  it('draws coarse only above 2.77 megapixels while moving', () => {
    expect(motionReduction(1920, 1080, 2_500_000)).toBe(1);
    expect(motionReduction(3840, 2160, 2_500_000)).toBeCloseTo(0.549, 3);
  });

  it('sizes the scroll thumb to the visible share and keeps it inside the track', () => {
    const t = scrollThumb(0, 500, 1000, 200);
    // Range -250 .. 1250: 500 of 1500 visible.
    expect(t.len).toBeCloseTo(200 / 3);
    expect(t.pos).toBeCloseTo(((0 + 250) / 1000) * (200 - 200 / 3));
  });

  it.each([
    ['a view well inside the page', { scale: 1, x: 100, y: 100 }, true],
    ['a view touching the left edge', { scale: 1, x: 1, y: 100 }, false],
    ['a view reaching past the bottom', { scale: 0.5, x: 100, y: 700 }, false],
    [
      'a zoomed-in view near the right edge, two view pixels away',
      { scale: 4, x: 900 - 100 - 0.5, y: 100 },
      true,
    ],
    [
      'a rotated view whose corner leaves the page',
      { scale: 1, x: 10, y: 10, rot: Math.PI / 8, pivotX: 200, pivotY: 100 },
      false,
    ],
    [
      'a rotated view well inside',
      { scale: 1, x: 300, y: 300, rot: Math.PI / 8, pivotX: 200, pivotY: 100 },
      true,
    ],
  ])('knows whether the page covers the whole view: %s', (_, cam, want) => {
    expect(pageCoversView(cam, 400, 200, 900, 1200)).toBe(want);
  });

  it('finds the visible page rectangle clipped to the page', () => {
    expect(visiblePageRect({ scale: 1, x: -10, y: 5 }, 100, 50, 60, 1000)).toEqual({
      x: 0,
      y: 5,
      w: 60,
      h: 50,
    });
    expect(visiblePageRect({ scale: 1, x: 500, y: 0 }, 100, 50, 60, 1000)).toBeNull();
  });
});
