// Drawing the printed sheet: paper frame, header, column heads, cut numbers, the cells'
// texts, and a page's layers. The frame and texts are drawn in points on a context whose
// transform maps points to the screen; `px` converts a screen length to points.

import { drawPart } from '../model/canvas';
import type { Geometry, Rect, Translate } from '../model/geometry';
import { a4Points, jp5Columns, jp5Layout, pageNumberText, sheetHeadLabels } from '../model/geometry';
import { cellText } from '../model/durations';
import type { DurationMode } from '../model/durationMode';
import type { PageRasterStore } from '../model/rasterStore';
import type { Page, Project } from '../model/records';
import { cutNumbers } from '../model/records';

/** Fonts of the interface. */
export const uiFontStack =
  '"Inter Tight", "Noto Sans JP", "Yu Gothic UI", Meiryo, "Segoe UI", Arial, sans-serif';
/** Fonts of typed texts. */
export const textFontStack = '"Noto Sans JP", "Yu Gothic UI", Meiryo, "Segoe UI", Arial, sans-serif';
/** Monospaced fonts. */
export const monoFontStack = '"JetBrains Mono", "Cascadia Code", Consolas, "Courier New", monospace';

/** Colours of the sheet. */
export const sheetColors = {
  stage: '#222222',
  paper: '#fdfdfb',
  frame: '#26272e',
  title: '#111114',
  pageNo: '#444444',
  head: '#333333',
  cutNo: '#16161a',
  text: '#2b2d36',
  accent: '#b6d400',
  selectFill: 'rgba(182, 212, 0, 0.16)',
  selectLine: 'rgba(182, 212, 0, 0.75)',
};

/** The lines of a text wrapped character by character to a width. */
export function wrapTextLines(
  ctx: Pick<CanvasRenderingContext2D, 'measureText'>,
  text: string,
  maxW: number,
): string[] {
  const out: string[] = [];
  for (const para of text.split('\n')) {
    if (para === '') {
      out.push('');
      continue;
    }
    let line = '';
    for (const ch of para) {
      if (line !== '' && ctx.measureText(line + ch).width > maxW) {
        out.push(line);
        line = ch;
      } else line += ch;
    }
    out.push(line);
  }
  return out;
}

/** Text wrapped into a rectangle from its top-left, as many lines as fit. */
export function drawWrappedText(
  ctx: CanvasRenderingContext2D,
  text: string,
  rect: Rect,
  size: number,
  family: string,
  pad: number,
): void {
  if (!text || size < 2) return;
  ctx.font = `400 ${size}px ${family}`;
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  const lh = 1.35 * size;
  const lines = wrapTextLines(ctx, text, rect.w - 2 * pad);
  const max = Math.max(1, Math.floor((rect.h - 2 * pad) / lh));
  lines.slice(0, max).forEach((l, i) => ctx.fillText(l, rect.x + pad, rect.y + pad + i * lh));
}

/** The page's visible, non-blank layers, bottom first: live canvases, or mips when preferred or not live. */
export function drawPageLayers(
  ctx: CanvasRenderingContext2D,
  store: PageRasterStore,
  page: Page,
  src: Rect,
  dst: Rect,
  opts: { preferMip?: boolean } = {},
): void {
  for (const layer of page.layers) {
    if (!layer.visible || !store.hasLayer(page.id, layer.id) || store.isLayerBlank(page.id, layer.id))
      continue;
    const live = opts.preferMip ? null : store.peekLayerCanvas(page.id, layer.id);
    const { canvas, x, y } = live ? { canvas: live, x: 0, y: 0 } : store.getMip(page.id, layer.id);
    const f = live ? 1 : store.mipSize.w / store.pagePx.w;
    ctx.save();
    ctx.globalAlpha = layer.opacity / 100;
    drawPart(ctx, canvas, { x, y }, { x: src.x * f, y: src.y * f, w: src.w * f, h: src.h * f }, dst);
    ctx.restore();
  }
}

/** The printed frame: title, rule, page number, table lines, column heads and cut numbers. */
export function drawSheetFrame(
  ctx: CanvasRenderingContext2D,
  project: Project,
  page: Page,
  geometry: Geometry,
  px: number,
  t: Translate,
): void {
  const { marginX, header } = jp5Layout;
  const right = a4Points.w - marginX;
  const bottom = a4Points.h - marginX;
  ctx.save();
  ctx.textBaseline = 'alphabetic';
  ctx.fillStyle = sheetColors.title;
  ctx.font = `700 ${header.titleSize}px ${uiFontStack}`;
  ctx.textAlign = 'left';
  ctx.fillText(project.name, marginX + 2, header.titleTop + header.titleSize);
  ctx.strokeStyle = sheetColors.frame;
  ctx.lineWidth = Math.max(1, 0.8 / px) * px;
  ctx.beginPath();
  ctx.moveTo(marginX, header.ruleY);
  ctx.lineTo(right, header.ruleY);
  ctx.stroke();
  ctx.fillStyle = sheetColors.pageNo;
  ctx.font = `400 11px ${monoFontStack}`;
  ctx.textAlign = 'right';
  ctx.fillText(pageNumberText(page.index + 1, project.sheet.pages.length, t), right, header.noTop + 11);

  ctx.lineWidth = Math.max(1, 0.7 / px) * px;
  ctx.beginPath();
  const hline = (y: number) => {
    ctx.moveTo(marginX, y);
    ctx.lineTo(right, y);
  };
  hline(header.tableTop);
  hline(geometry.rowsTop);
  for (let r = 0; r < jp5Layout.rows; r++) hline(geometry.rowsTop + geometry.rowH * (r + 1));
  for (const x of geometry.colX) {
    ctx.moveTo(x, header.tableTop);
    ctx.lineTo(x, bottom);
  }
  ctx.stroke();

  const labels = sheetHeadLabels(t);
  ctx.fillStyle = sheetColors.head;
  ctx.font = `600 9px ${uiFontStack}`;
  ctx.textAlign = 'center';
  jp5Columns.forEach((kind, i) =>
    ctx.fillText(labels[kind], (geometry.colX[i] + geometry.colX[i + 1]) / 2, header.tableTop + 13),
  );

  const numbers = cutNumbers(project);
  ctx.fillStyle = sheetColors.cutNo;
  ctx.font = `600 11px ${monoFontStack}`;
  for (const cut of project.cuts) {
    if (cut.pageId !== page.id) continue;
    const cell = geometry.cell(cut.row, 'cutNo');
    const n = numbers.get(cut.id) ?? 0;
    ctx.fillText(String(n).padStart(3, '0'), cell.x + cell.w / 2, cell.y + cell.h / 2 + 4);
  }
  ctx.restore();
}

/**
 * The cuts' texts in their cells (scene, action, dialogue, dur), except the cell being
 * edited; nothing when 8.5 pt comes out smaller than 2.5 screen pixels.
 */
export function drawCellTexts(
  ctx: CanvasRenderingContext2D,
  project: Project,
  page: Page,
  geometry: Geometry,
  px: number,
  editing: { row: number; kind: string } | null,
  mode: DurationMode,
): void {
  const f = 8.5;
  if (f / px < 2.5) return;
  const p = 4;
  ctx.save();
  ctx.fillStyle = sheetColors.text;
  for (const cut of project.cuts) {
    if (cut.pageId !== page.id) continue;
    for (const kind of ['scene', 'action', 'dialogue', 'dur'] as const) {
      if (editing && editing.row === cut.row && editing.kind === kind) continue;
      const text = cellText(cut, kind, project.fps, mode);
      if (!text) continue;
      const cell = geometry.cell(cut.row, kind);
      if (kind === 'scene') {
        ctx.font = `500 ${f}px ${textFontStack}`;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'top';
        const lh = 1.3 * f;
        const lines = wrapTextLines(ctx, text, cell.w - 2 * p).slice(
          0,
          Math.max(1, Math.floor((cell.h - 2 * p) / lh)),
        );
        const top = cell.y + (cell.h - lines.length * lh) / 2;
        lines.forEach((l, i) => ctx.fillText(l, cell.x + cell.w / 2, top + i * lh));
      } else if (kind === 'dur') {
        ctx.font = `500 ${f}px ${monoFontStack}`;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.fillText(text, cell.x + cell.w / 2, cell.y + cell.h / 2, Math.max(1, cell.w - 4 * px));
      } else {
        drawWrappedText(ctx, text, cell, f, textFontStack, p);
      }
    }
  }
  ctx.restore();
}
