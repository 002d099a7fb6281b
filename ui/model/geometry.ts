// Measures of the jp5 sheet template in points, the page raster size, the rounding from
// points to page pixels and the hit test from a page pixel to a cell. Every renderer,
// the pointer input, the ink detection and the PDF take their rectangles from here, so a
// cell lies in the same place everywhere.

import type { AspectRatio } from './records';

/** A rectangle; in points on the sheet template, in page pixels elsewhere. */
export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A width and a height. */
export interface Size {
  w: number;
  h: number;
}

/** The A4 page in points. */
export const a4Points: Size = { w: 595.28, h: 841.89 };

/** Width ÷ height of the picture column for each aspect ratio. */
export const aspectValues: Readonly<Record<AspectRatio, number>> = {
  '16:9': 16 / 9,
  '2.35:1': 2.35,
  '2.39:1': 2.39,
};

/** Fixed measures of the jp5 layout, in points from the page's top-left. */
export const jp5Layout = {
  rows: 5,
  marginX: 32,
  header: { titleTop: 32, titleSize: 14, ruleY: 52, noTop: 58, tableTop: 84, headRowH: 18 },
} as const;

/** Shares of the text width; notes has no column and is split between action and dialogue. */
export const columnShares = {
  scene: 30,
  cutNo: 34,
  action: 82,
  dialogue: 74,
  dur: 24,
  notes: 35.586,
} as const;

/** Least width left for all text columns together. */
export const minTextColumnsWidth = 165;

/** The sheet's columns from left to right. */
export const jp5Columns = ['scene', 'cutNo', 'picture', 'action', 'dialogue', 'dur'] as const;

/** A column of the sheet. */
export type ColumnKind = (typeof jp5Columns)[number];

/** Cell kinds a cut record has text for: the columns plus notes. */
export type CellKind = ColumnKind | 'notes';

/** The jp5 layout worked out for one aspect ratio, in points. */
export interface Geometry {
  rowsTop: number;
  rowH: number;
  contentW: number;
  /** Left edge of each column, then the right edge of the last. */
  colX: number[];
  /** The cell of that row and column. */
  cell(row: number, kind: string): Rect;
  /** The whole row across all six columns. */
  rowBand(row: number): Rect;
}

const shareSum =
  columnShares.scene +
  columnShares.cutNo +
  columnShares.action +
  columnShares.dialogue +
  columnShares.dur +
  columnShares.notes;

function checkRow(row: number): void {
  if (!Number.isInteger(row) || row < 0 || row >= jp5Layout.rows) {
    throw new RangeError(`row out of range: ${row}`);
  }
}

/** The geometry of the sheet for an aspect ratio; fails when the text columns get too narrow. */
export function jp5Geometry(aspectRatio: AspectRatio): Geometry {
  const { rows, marginX, header } = jp5Layout;
  const rowsTop = header.tableTop + header.headRowH;
  const rowH = (a4Points.h - marginX - rowsTop) / rows;
  const contentW = a4Points.w - 2 * marginX;
  const pictureW = rowH * aspectValues[aspectRatio];
  const rest = contentW - pictureW;
  if (!(rest >= minTextColumnsWidth)) {
    throw new Error(`jp5 template does not support aspect ${aspectRatio} (text columns too narrow)`);
  }
  const scale = rest / shareSum;
  const noteShare = columnShares.action + columnShares.dialogue;
  const widths: Record<ColumnKind, number> = {
    scene: columnShares.scene * scale,
    cutNo: columnShares.cutNo * scale,
    picture: pictureW,
    action: columnShares.action * scale + (columnShares.notes * scale * columnShares.action) / noteShare,
    dialogue:
      columnShares.dialogue * scale + (columnShares.notes * scale * columnShares.dialogue) / noteShare,
    dur: columnShares.dur * scale,
  };
  const colX: number[] = [marginX];
  for (const kind of jp5Columns) colX.push(colX[colX.length - 1] + widths[kind]);

  return {
    rowsTop,
    rowH,
    contentW,
    colX,
    cell(row, kind) {
      checkRow(row);
      const i = (jp5Columns as readonly string[]).indexOf(kind);
      if (i < 0) throw new RangeError(`no column on the sheet: ${kind}`);
      return { x: colX[i], y: rowsTop + rowH * row, w: colX[i + 1] - colX[i], h: rowH };
    },
    rowBand(row) {
      checkRow(row);
      return { x: marginX, y: rowsTop + rowH * row, w: contentW, h: rowH };
    },
  };
}

/** Size of a page's layer bitmaps at resolutionK pixels per point. */
export function pagePixelSize(resolutionK: number): Size {
  return { w: Math.round(a4Points.w * resolutionK), h: Math.round(a4Points.h * resolutionK) };
}

/** A rectangle in points as page pixels; each edge is rounded on its own so cells meet exactly. */
export function toPixelRect(rect: Rect, resolutionK: number): Rect {
  const left = Math.round(rect.x * resolutionK);
  const top = Math.round(rect.y * resolutionK);
  const right = Math.round((rect.x + rect.w) * resolutionK);
  const bottom = Math.round((rect.y + rect.h) * resolutionK);
  return { x: left, y: top, w: right - left, h: bottom - top };
}

/** A cell found under a page pixel. */
export interface CellHit {
  row: number;
  kind: ColumnKind;
  /** The cell in page pixels. */
  rect: Rect;
}

/** The cell under a point in page pixels, or null in a margin or outside the table. */
export function hitTestCell(geometry: Geometry, resolutionK: number, x: number, y: number): CellHit | null {
  for (let row = 0; row < jp5Layout.rows; row++) {
    const band = toPixelRect(geometry.rowBand(row), resolutionK);
    if (y < band.y || y >= band.y + band.h) continue;
    for (const kind of jp5Columns) {
      const rect = toPixelRect(geometry.cell(row, kind), resolutionK);
      if (x >= rect.x && x < rect.x + rect.w) return { row, kind, rect };
    }
    return null;
  }
  return null;
}

/** The UI's text function: a key "namespace.name" and values for its placeholders. */
export type Translate = (key: string, values?: Readonly<Record<string, unknown>>) => string;

/** The column titles of the sheet, notes included, in the current UI language. */
export function sheetHeadLabels(t: Translate): Record<CellKind, string> {
  return {
    scene: t('sheet.head.scene'),
    cutNo: t('sheet.head.cutNo'),
    picture: t('sheet.head.picture'),
    action: t('sheet.head.action'),
    dialogue: t('sheet.head.dialogue'),
    dur: t('sheet.head.dur'),
    notes: t('sheet.head.notes'),
  };
}

/** The page number line of the sheet header; n counts from 1. */
export function pageNumberText(n: number, total: number, t: Translate): string {
  return t('sheet.head.pageNo', { n, total });
}
