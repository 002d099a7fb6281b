// The pixel work of the text and fill tools on a layer context: each reads its region
// before and after, so that the engine can record the change as one undo entry.

import { context2d, createCanvas, releaseCanvas } from '../model/canvas';
import { fillTolerances, floodFill, parseHexColor, type FillTolerance } from './floodFill';
import { clipRect, type Rect } from '../model/rects';

/** The font family of stamped text. */
export const stampFontFamily = '"Noto Sans JP", "Yu Gothic UI", Meiryo, sans-serif';
/** Line height of stamped text as a share of its size. */
export const stampLineHeight = 1.3;

/** A change of a layer region with its pixels before and after. */
export interface RegionChange {
  rect: Rect;
  before: ImageData;
  after: ImageData;
}

/** The lines of a text and the region they cover with a 4 px edge, before clipping. */
export function textRegion(
  x: number,
  y: number,
  lines: readonly string[],
  size: number,
  widest: number,
): Rect {
  return { x: x - 4, y: y - 4, w: widest + 8, h: lines.length * stampLineHeight * size + 8 };
}

/**
 * Draws text as pixels with its top-left at (x, y), line by line. The text is painted with
 * the canvas's text drawing only; it never becomes markup. Null when nothing lies on the layer.
 */
export function stampText(
  ctx: CanvasRenderingContext2D,
  x: number,
  y: number,
  text: string,
  size: number,
  colour: string,
): RegionChange | null {
  const lines = text.split(/\r\n|\r|\n/);
  ctx.save();
  ctx.font = `400 ${size}px ${stampFontFamily}`;
  const widest = Math.max(0, ...lines.map((l) => ctx.measureText(l).width));
  ctx.restore();
  const rect = clipRect(textRegion(x, y, lines, size, widest), ctx.canvas.width, ctx.canvas.height);
  if (!rect) return null;
  const before = ctx.getImageData(rect.x, rect.y, rect.w, rect.h);
  ctx.save();
  ctx.font = `400 ${size}px ${stampFontFamily}`;
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = 1;
  ctx.fillStyle = colour;
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  lines.forEach((line, i) => ctx.fillText(line, x, y + i * stampLineHeight * size));
  ctx.restore();
  const after = ctx.getImageData(rect.x, rect.y, rect.w, rect.h);
  return { rect, before, after };
}

/**
 * Flood-fills inside one cell of the layer from a point: only the cell's own pixels are
 * read and written, so neither the printed frame nor other layers bound the fill.
 */
export function fillCellPixels(
  ctx: CanvasRenderingContext2D,
  point: { x: number; y: number },
  cellRect: Rect,
  colour: string,
  tolerance: FillTolerance,
): RegionChange | null {
  const cell = clipRect(cellRect, ctx.canvas.width, ctx.canvas.height);
  if (!cell) return null;
  const before = ctx.getImageData(cell.x, cell.y, cell.w, cell.h);
  const scratch = createCanvas(cell.w, cell.h);
  try {
    const sctx = context2d(scratch);
    sctx.putImageData(before, 0, 0);
    const rgb = parseHexColor(colour) ?? { r: 0, g: 0, b: 0 };
    floodFill(
      sctx,
      Math.floor(point.x - cell.x),
      Math.floor(point.y - cell.y),
      rgb,
      fillTolerances[tolerance],
    );
    const after = sctx.getImageData(0, 0, cell.w, cell.h);
    ctx.putImageData(after, cell.x, cell.y);
    return { rect: cell, before, after };
  } finally {
    releaseCanvas(scratch);
  }
}
