// Judging exported PDFs with poppler's tools: which fonts are embedded and subset, the text a
// reader extracts, the links, whether the pages render without complaints, and how much ink
// lands in an area of a page.

import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** The fonts of a PDF as pdffonts lists them. */
export function pdfFonts(file) {
  const out = execFileSync('pdffonts', [file], { encoding: 'utf8' });
  return out
    .split('\n')
    .slice(2)
    .filter((line) => line.trim() !== '')
    .map((line) => {
      const cols = line.trim().split(/\s+/);
      // name, type words…, encoding, emb, sub, uni, object, generation
      const n = cols.length;
      return { name: cols[0], emb: cols[n - 5], sub: cols[n - 4], uni: cols[n - 3] };
    });
}

/** The text a reader extracts, page after page. */
export function pdfText(file) {
  return execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
}

/** The link targets of every page, in order (pdftohtml's reading of the annotations). */
export function pdfLinks(file) {
  const xml = execFileSync('pdftohtml', ['-xml', '-stdout', '-i', '-q', file], { encoding: 'utf8' });
  return [...xml.matchAll(/<a href="([^"]*)"/g)].map((m) => m[1].replace(/&amp;/g, '&'));
}

/** Renders every page; answers poppler's complaints on standard error (empty when it had none). */
export function pdfRenderErrors(file, dpi = 30) {
  const dir = mkdtempSync(join(tmpdir(), 'pdf-render-'));
  try {
    const run = spawnSync('pdftoppm', ['-r', String(dpi), '-gray', file, join(dir, 'p')], {
      encoding: 'utf8',
    });
    if (run.status !== 0) return run.stderr || `pdftoppm exited with ${run.status}`;
    return run.stderr.trim();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * How many pixels darker than `threshold` (0-255) an area of a page has when rendered in grey:
 * `area` in points from the page's top-left.
 */
export function darkPixels(file, page, area, { dpi = 144, threshold = 128 } = {}) {
  const s = dpi / 72;
  const args = ['-r', String(dpi), '-gray', '-f', String(page), '-l', String(page)];
  args.push('-x', String(Math.round(area.x * s)), '-y', String(Math.round(area.y * s)));
  args.push('-W', String(Math.round(area.w * s)), '-H', String(Math.round(area.h * s)), file);
  const pgm = execFileSync('pdftoppm', args);
  // P5 width height maxval, then the pixels.
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(pgm.subarray(0, 64).toString('latin1'));
  if (!header) throw new Error('pdftoppm gave no PGM picture');
  const pixels = pgm.subarray(header[0].length);
  let dark = 0;
  for (const v of pixels) if (v < threshold) dark += 1;
  return dark;
}

/** Everything at once, for a test that wants the whole report of a file's bytes. */
export function judgePdfBytes(bytes, areas = []) {
  const dir = mkdtempSync(join(tmpdir(), 'pdf-judge-'));
  const file = join(dir, 'doc.pdf');
  try {
    writeFileSync(file, bytes);
    return {
      fonts: pdfFonts(file),
      text: pdfText(file),
      links: pdfLinks(file),
      renderErrors: pdfRenderErrors(file),
      dark: areas.map((a) => darkPixels(file, a.page, a)),
      size: bytes.length,
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
