// The storyboard as a PDF: one A4 page per sheet page with the table as vector lines, the
// texts as real text in an embedded font, reference images as pictures, and the ink of the
// visible layers as one transparent 300 dpi picture over the page.

import { PDFDocument, rgb, type PDFFont, type PDFImage, type PDFPage } from 'pdf-lib';
import { t } from '../i18n/language';
import { context2d, createCanvas, releaseCanvas } from '../model/canvas';
import { cellText } from '../model/durations';
import { a4Points, jp5Geometry, type Rect } from '../model/geometry';
import { normalizeRefImage } from '../model/refImage';
import { cutLabel, cutNumbers, type Cut, type Project } from '../model/records';
import { base64ToBytes } from '../host/bytes';
import { invoke } from '../host/host';
import { fitContain } from '../sheet/images';
import type { JobContext } from '../jobs/jobRunner';
import { exportText } from '../jobs/jobTexts';
import { canvasToPngBytes, drawCutLayers, type PictureStore } from './cutPictures';
import { writeBinaryFile } from './exportFiles';
import { fontPostscriptName, loadPdfFont, subsettingFontkit } from './pdfFont';
import {
  drawLinkedText,
  drawPdfText,
  drawSheetFrame,
  pdfCellInset,
  pdfCellTextSize,
  wrapTextLines,
} from './pdfSheet';

/** Resolution of a page's ink picture. */
export const pdfLayerDpi = 300;

/** The ink picture's size in pixels: 2480 × 3508. */
export const pdfLayerPx = {
  w: Math.round((a4Points.w / 72) * pdfLayerDpi),
  h: Math.round((a4Points.h / 72) * pdfLayerDpi),
};

/** The bytes and media type of a Base64 data URL; fails with "not a dataURL" for anything else. */
export function dataUrlToBytes(dataUrl: string): { bytes: Uint8Array; mime: string } {
  const m = /^data:([^;,]*)((?:;[^;,]*)*);base64,/i.exec(dataUrl);
  if (!m) throw new Error('not a dataURL');
  return { bytes: base64ToBytes(dataUrl.slice(m[0].length)), mime: m[1].toLowerCase() };
}

// A name prefix of six capitals marks an embedded font as a subset to PDF readers.
function subsetTag(): string {
  let tag = '';
  for (let i = 0; i < 6; i += 1) tag += String.fromCharCode(65 + Math.floor(Math.random() * 26));
  return tag;
}

async function embedRefImage(doc: PDFDocument, cut: Cut): Promise<PDFImage> {
  const { bytes, mime } = dataUrlToBytes(await normalizeRefImage(cut.refImage!));
  return mime === 'image/jpeg' ? doc.embedJpg(bytes) : doc.embedPng(bytes);
}

/** The PDF of every sheet page of the project. */
export async function buildPdf(
  project: Project,
  store: PictureStore,
  subsetFont: boolean,
  job?: JobContext,
): Promise<Uint8Array> {
  const fontBytes = await loadPdfFont(project);
  const doc = await PDFDocument.create();
  doc.registerFontkit(subsettingFontkit);
  const font = await doc.embedFont(
    fontBytes,
    subsetFont
      ? { subset: true, customName: `${subsetTag()}+${fontPostscriptName(fontBytes)}` }
      : { subset: false },
  );
  const geometry = jp5Geometry(project.aspectRatio);
  const numbers = cutNumbers(project);
  const pages = project.sheet.pages;
  const fps = project.fps;
  const k = project.resolutionK;

  for (const sheetPage of pages) {
    job?.check();
    const page = doc.addPage([a4Points.w, a4Points.h]);
    const cuts = project.cuts.filter((c) => c.pageId === sheetPage.id);

    for (const cut of cuts) {
      const opacity = cut.refOpacity ?? 50;
      if (!cut.refImage || opacity === 0) continue;
      let image: PDFImage;
      try {
        image = await embedRefImage(doc, cut);
      } catch {
        job?.log(exportText('logRefSkipped', { no: cutLabel(numbers.get(cut.id) ?? 1) }));
        continue;
      }
      const cell = geometry.cell(cut.row, 'picture');
      const fit = fitContain(image.width, image.height, cell);
      page.drawImage(image, {
        x: fit.x,
        y: a4Points.h - fit.y - fit.h,
        width: fit.w,
        height: fit.h,
        opacity: opacity / 100,
      });
    }

    drawSheetFrame(page, font, geometry, project.name, sheetPage.index, pages.length, t);

    for (const cut of cuts)
      drawCutTexts(page, font, geometry.cell.bind(geometry), cut, numbers.get(cut.id) ?? 1, fps);

    const ink = createCanvas(pdfLayerPx.w, pdfLayerPx.h);
    try {
      const ctx = context2d(ink);
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = 'high';
      const whole = { x: 0, y: 0, w: a4Points.w * k, h: a4Points.h * k };
      await drawCutLayers(ctx, store, sheetPage, whole, { x: 0, y: 0, w: ink.width, h: ink.height });
      job?.preview(ink);
      const png = await doc.embedPng(await canvasToPngBytes(ink));
      page.drawImage(png, { x: 0, y: 0, width: a4Points.w, height: a4Points.h });
    } finally {
      releaseCanvas(ink);
    }
    job?.progress(exportText('phasePages'), (sheetPage.index + 1) / pages.length);
  }

  job?.check();
  job?.progress(exportText('phasePdfAssemble'));
  return doc.save();
}

type CellOf = (row: number, kind: string) => Rect;

function drawCutTexts(
  page: PDFPage,
  font: PDFFont,
  cellOf: CellOf,
  cut: Cut,
  cutNo: number,
  fps: number,
): void {
  const size = pdfCellTextSize;
  const no = String(cutNo).padStart(3, '0');
  const noCell = cellOf(cut.row, 'cutNo');
  drawPdfText(
    page,
    font,
    no,
    noCell.x + (noCell.w - font.widthOfTextAtSize(no, 11)) / 2,
    noCell.y + noCell.h / 2 - 6,
    11,
    numberColor,
  );

  const scene = cellText(cut, 'scene', fps);
  if (scene !== '') {
    const cell = cellOf(cut.row, 'scene');
    const lineH = size * 1.3;
    const maxLines = Math.max(1, Math.floor((cell.h - 2 * pdfCellInset) / lineH));
    const lines = wrapTextLines(scene, font, size, cell.w - 2 * pdfCellInset).slice(0, maxLines);
    const first = cell.y + cell.h / 2 - (lines.length * lineH) / 2 + (lineH - size) / 2;
    lines.forEach((line, i) => {
      const x = cell.x + (cell.w - font.widthOfTextAtSize(line, size)) / 2;
      drawPdfText(page, font, line, x, first + i * lineH, size);
    });
  }

  const dur = cellText(cut, 'dur', fps);
  if (dur !== '') {
    const cell = cellOf(cut.row, 'dur');
    drawPdfText(
      page,
      font,
      dur,
      cell.x + (cell.w - font.widthOfTextAtSize(dur, size)) / 2,
      cell.y + cell.h / 2 - size / 2,
      size,
    );
  }

  for (const kind of ['action', 'dialogue'] as const) {
    const text = cellText(cut, kind, fps);
    if (text !== '') drawLinkedText(page, font, text, cellOf(cut.row, kind));
  }
}

const numberColor = rgb(0.09, 0.09, 0.1);

/** The storyboard as a PDF file the user names; false when the user closes the dialog. */
export async function exportPdf(project: Project, store: PictureStore, job: JobContext): Promise<boolean> {
  const path = await invoke('pick_export_file', {
    defaultName: `${project.name}.pdf`,
    filterName: 'PDF',
    ext: 'pdf',
  });
  if (path === null || path === undefined) return false;
  job.output(path);
  let bytes: Uint8Array;
  try {
    bytes = await buildPdf(project, store, true, job);
  } catch (error) {
    if (job.signal.aborted) throw error;
    job.log(exportText('logFontFallback', { error: String(error) }));
    bytes = await buildPdf(project, store, false, job);
  }
  job.check();
  job.progress(exportText('phaseSaving'));
  await writeBinaryFile(path, bytes);
  job.log(
    exportText('logPdfDone', {
      pages: project.sheet.pages.length,
      mb: (bytes.length / 1024 / 1024).toFixed(2),
    }),
  );
  return true;
}
