// The sheet as PDF vector graphics and text: the header and table of a page, wrapped cell
// texts, and web addresses as clickable links. Positions are points from the page's top-left,
// as in the sheet geometry; PDF's upward y is worked out here.

import { PDFArray, PDFHexString, PDFName, rgb, type PDFFont, type PDFPage, type RGB } from 'pdf-lib';
import {
  a4Points,
  jp5Columns,
  jp5Layout,
  pageNumberText,
  sheetHeadLabels,
  type Geometry,
  type Rect,
  type Translate,
} from '../model/geometry';

/** Cell texts: size and inset from the cell's edges. */
export const pdfCellTextSize = 8.5;
export const pdfCellInset = 4;

export const pdfLineColor = rgb(0.149, 0.153, 0.18);
export const pdfTextColor = rgb(0.17, 0.176, 0.21);
export const pdfLinkColor = rgb(0.1, 0.4, 0.82);
const titleColor = rgb(0.07, 0.07, 0.08);
const pageNoColor = rgb(0.27, 0.27, 0.27);
const headColor = rgb(0.2, 0.2, 0.2);

/** A web address in a cell text. */
export const linkPattern = /https?:\/\/[^\s<>"')\]]+/g;

const pageH = a4Points.h;

/** One line of text whose em box starts at `top`: the baseline lies at top + size. */
export function drawPdfText(
  page: PDFPage,
  font: PDFFont,
  text: string,
  x: number,
  top: number,
  size: number,
  color: RGB = pdfTextColor,
): void {
  if (text === '') return;
  page.drawText(text, { x, y: pageH - top - size, size, font, color });
}

/** One wrapped line and where it starts in the wrapped text (UTF-16 units). */
export interface WrappedLine {
  text: string;
  start: number;
}

/**
 * Lines of `text` no wider than `maxWidth` at `size`, with their positions: LF starts a line,
 * an empty line stays, and a line breaks before the code point that would overflow it (words
 * are not kept together).
 */
export function wrapTextSegments(text: string, font: PDFFont, size: number, maxWidth: number): WrappedLine[] {
  const lines: WrappedLine[] = [];
  let offset = 0;
  for (const raw of text.split('\n')) {
    let line = '';
    let start = offset;
    for (const ch of raw) {
      if (line !== '' && font.widthOfTextAtSize(line + ch, size) > maxWidth) {
        lines.push({ text: line, start });
        start += line.length;
        line = ch;
      } else line += ch;
    }
    lines.push({ text: line, start });
    offset += raw.length + 1;
  }
  return lines;
}

/** The lines of `wrapTextSegments` without their positions. */
export function wrapTextLines(text: string, font: PDFFont, size: number, maxWidth: number): string[] {
  return wrapTextSegments(text, font, size, maxWidth).map((line) => line.text);
}

/**
 * The address as printable ASCII: every other character is percent-encoded as UTF-8 (a lone
 * surrogate as U+FFFD), existing escapes stay as they are.
 */
export function linkUri(address: string): string {
  let out = '';
  for (const ch of address) {
    const code = ch.codePointAt(0)!;
    if (code > 0x20 && code < 0x7f) {
      out += ch;
      continue;
    }
    const safe = code >= 0xd800 && code <= 0xdfff ? '\ufffd' : ch;
    for (const byte of new TextEncoder().encode(safe))
      out += `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return out;
}

function hexOfAscii(text: string): string {
  let hex = '';
  for (let i = 0; i < text.length; i += 1) hex += text.charCodeAt(i).toString(16).padStart(2, '0');
  return hex;
}

/** Adds a link annotation over `rect` (PDF coordinates) that opens `address`. */
export function addLinkAnnotation(
  page: PDFPage,
  rect: [number, number, number, number],
  address: string,
): void {
  const { context } = page.doc;
  // Written as a hex string, so no character of the address can end the string early.
  const link = context.obj({
    Type: 'Annot',
    Subtype: 'Link',
    Rect: rect,
    Border: [0, 0, 0],
    A: { Type: 'Action', S: 'URI', URI: PDFHexString.of(hexOfAscii(linkUri(address))) },
  });
  const ref = context.register(link);
  const annots = page.node.lookupMaybe(PDFName.of('Annots'), PDFArray);
  if (annots) annots.push(ref);
  else page.node.set(PDFName.of('Annots'), context.obj([ref]));
}

/**
 * Wrapped text from the cell's top-left, as many lines as fit; web addresses drawn in the link
 * colour with a link each. An address broken across lines gives one link per line, each with
 * the part on its line.
 */
export function drawLinkedText(page: PDFPage, font: PDFFont, text: string, cell: Rect): void {
  const size = pdfCellTextSize;
  const lineH = size * 1.35;
  const maxLines = Math.max(1, Math.floor((cell.h - 2 * pdfCellInset) / lineH));
  const lines = wrapTextSegments(text, font, size, cell.w - 2 * pdfCellInset).slice(0, maxLines);
  const addresses = [...text.matchAll(linkPattern)].map((m) => ({
    from: m.index,
    to: m.index + m[0].length,
  }));
  lines.forEach((line, c) => {
    const top = cell.y + pdfCellInset + c * lineH;
    let x = cell.x + pdfCellInset;
    const draw = (part: string, color: RGB) => {
      if (part === '') return 0;
      drawPdfText(page, font, part, x, top, size, color);
      const w = font.widthOfTextAtSize(part, size);
      x += w;
      return w;
    };
    const end = line.start + line.text.length;
    let at = line.start;
    for (const address of addresses) {
      const from = Math.max(address.from, line.start);
      const to = Math.min(address.to, end);
      if (from >= to) continue;
      draw(text.slice(at, from), pdfTextColor);
      const left = x;
      const part = text.slice(from, to);
      const w = draw(part, pdfLinkColor);
      const bottom = pageH - top - size - 1;
      addLinkAnnotation(page, [left, bottom, left + w, bottom + 10.5], part);
      at = to;
    }
    draw(text.slice(at, end), pdfTextColor);
  });
}

function hline(page: PDFPage, y: number, x0: number, x1: number, thickness = 0.7): void {
  page.drawLine({
    start: { x: x0, y: pageH - y },
    end: { x: x1, y: pageH - y },
    thickness,
    color: pdfLineColor,
  });
}

/** The header and the table of one sheet page. */
export function drawSheetFrame(
  page: PDFPage,
  font: PDFFont,
  geometry: Geometry,
  projectName: string,
  pageIndex: number,
  pageCount: number,
  t: Translate,
): void {
  const { marginX, header } = jp5Layout;
  const left = marginX;
  const right = a4Points.w - marginX;
  const bottom = pageH - marginX;
  drawPdfText(page, font, projectName, left + 2, header.titleTop, header.titleSize, titleColor);
  hline(page, header.ruleY, left, right, 0.8);
  const no = pageNumberText(pageIndex + 1, pageCount, t);
  drawPdfText(page, font, no, right - font.widthOfTextAtSize(no, 11), header.noTop, 11, pageNoColor);
  hline(page, header.tableTop, left, right);
  for (let k = 0; k <= jp5Layout.rows; k += 1) hline(page, geometry.rowsTop + k * geometry.rowH, left, right);
  for (const x of geometry.colX) {
    page.drawLine({
      start: { x, y: pageH - header.tableTop },
      end: { x, y: pageH - bottom },
      thickness: 0.7,
      color: pdfLineColor,
    });
  }
  const labels = sheetHeadLabels(t);
  jp5Columns.forEach((kind, i) => {
    const label = labels[kind];
    const mid = (geometry.colX[i] + geometry.colX[i + 1]) / 2;
    drawPdfText(
      page,
      font,
      label,
      mid - font.widthOfTextAtSize(label, 9) / 2,
      header.tableTop + 4,
      9,
      headColor,
    );
  });
}
