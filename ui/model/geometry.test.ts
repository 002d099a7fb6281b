import { describe, expect, it } from 'vitest';
import {
  hitTestCell,
  jp5Columns,
  jp5Geometry,
  pageNumberText,
  pagePixelSize,
  sheetHeadLabels,
  toPixelRect,
} from './geometry';
import type { AspectRatio } from './records';

describe('jp5 geometry', () => {
  it('lays out the 16:9 table', () => {
    const g = jp5Geometry('16:9');
    expect(g.rowsTop).toBe(102);
    expect(g.rowH).toBeCloseTo(141.578, 9);
    expect(g.contentW).toBeCloseTo(531.28, 9);
    [32, 62, 96].forEach((x, i) => expect(g.colX[i]).toBeCloseTo(x, 3));
    expect(g.colX[6]).toBeCloseTo(563.28, 9);
    expect(g.rowBand(4).y + g.rowBand(4).h).toBeCloseTo(809.89, 9);
  });

  it.each<[AspectRatio, number[]]>([
    ['16:9', [30, 34, 251.694, 100.705, 90.88, 24]],
    ['2.35:1', [21.307, 24.148, 332.708, 71.525, 64.547, 17.046]],
    ['2.39:1', [20.699, 23.459, 338.371, 69.485, 62.706, 16.56]],
  ])('gives the column widths of %s', (aspect, widths) => {
    const g = jp5Geometry(aspect);
    jp5Columns.forEach((kind, i) => {
      expect(g.cell(2, kind).w).toBeCloseTo(widths[i], 3);
    });
  });

  it('refuses rows and kinds that have no cell', () => {
    const g = jp5Geometry('16:9');
    expect(() => g.cell(5, 'picture')).toThrow('row out of range: 5');
    expect(() => g.rowBand(-1)).toThrow('row out of range: -1');
    expect(() => g.cell(0, 'notes')).toThrow('no column on the sheet: notes');
  });

  it('refuses an aspect whose text columns would be too narrow', () => {
    expect(() => jp5Geometry('3:1' as AspectRatio)).toThrow(
      'jp5 template does not support aspect 3:1 (text columns too narrow)',
    );
  });
});

describe('page pixels', () => {
  it('sizes pages at resolutions 8 and 1', () => {
    expect(pagePixelSize(8)).toEqual({ w: 4762, h: 6735 });
    expect(pagePixelSize(1)).toEqual({ w: 595, h: 842 });
  });

  it('places the K=8 picture cells and row bands', () => {
    const g = jp5Geometry('16:9');
    expect(toPixelRect(g.cell(0, 'picture'), 8)).toEqual({ x: 768, y: 816, w: 2014, h: 1133 });
    const row1 = toPixelRect(g.cell(1, 'picture'), 8);
    expect([row1.y, row1.h]).toEqual([1949, 1132]);
    for (let row = 0; row < 5; row++) {
      const band = toPixelRect(g.rowBand(row), 8);
      expect([band.x, band.w]).toEqual([256, 4250]);
    }
  });

  it('lets neighbouring cells share their edges exactly', () => {
    for (const aspect of ['16:9', '2.35:1', '2.39:1'] as const) {
      const g = jp5Geometry(aspect);
      for (const k of [1, 3, 8]) {
        for (let row = 0; row < 5; row++) {
          const rects = jp5Columns.map((kind) => toPixelRect(g.cell(row, kind), k));
          for (let i = 1; i < rects.length; i++) expect(rects[i].x).toBe(rects[i - 1].x + rects[i - 1].w);
          if (row > 0) {
            const above = toPixelRect(g.cell(row - 1, 'picture'), k);
            expect(rects[2].y).toBe(above.y + above.h);
          }
        }
      }
    }
  });

  it('hit-tests cells and margins', () => {
    const g = jp5Geometry('16:9');
    const pic = toPixelRect(g.cell(3, 'picture'), 8);
    expect(hitTestCell(g, 8, pic.x, pic.y)).toEqual({ row: 3, kind: 'picture', rect: pic });
    expect(hitTestCell(g, 8, pic.x - 1, pic.y)?.kind).toBe('cutNo');
    expect(hitTestCell(g, 8, 32 * 8 - 1, pic.y)).toBeNull();
    expect(hitTestCell(g, 8, Math.ceil(563.28 * 8), pic.y)).toBeNull();
    expect(hitTestCell(g, 8, pic.x, 100)).toBeNull();
  });
});

describe('sheet texts', () => {
  it('asks the text function for the column heads and the page number', () => {
    const t = (key: string, values?: Record<string, unknown>) =>
      values ? `${key}${JSON.stringify(values)}` : key;
    expect(sheetHeadLabels(t).notes).toBe('sheet.head.notes');
    expect(sheetHeadLabels(t).cutNo).toBe('sheet.head.cutNo');
    expect(pageNumberText(2, 5, t)).toBe('sheet.head.pageNo{"n":2,"total":5}');
  });
});
