import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { commands } from 'vitest/browser';
import { PDFArray, PDFDict, PDFDocument, PDFHexString, PDFName, PDFRawStream } from 'pdf-lib';
import { setLanguage } from '../i18n/language';
import { jp5Geometry, pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { createCut, createPage, createProject, type Cut, type Project } from '../model/records';
import { bytesToBase64 } from '../host/bytes';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { buildPdf, dataUrlToBytes, pdfLayerPx } from './pdfExport';
import { linkUri, wrapTextLines } from './pdfSheet';

const K = 1;
const jpFontFile = '../tools/embed_assets/node_modules/@embedpdf/fonts-jp/fonts/NotoSansJP-Regular.otf';
const krFontFile = '/usr/share/fonts/truetype/nanum/NanumGothic.ttf';
let jpFont = '';
let krFont = '';
let bridge: FakeBridge | null = null;

beforeAll(async () => {
  await setLanguage('en', false);
  jpFont = await commands.readFileBase64(jpFontFile);
  krFont = await commands.readFileBase64(krFontFile);
  // The page is served by the test server, which has no "/fonts/jp.ttf": answer it from the package.
  const realFetch = globalThis.fetch;
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) =>
    String(input) === '/fonts/jp.ttf'
      ? new Response(Uint8Array.from(atob(jpFont), (c) => c.charCodeAt(0)))
      : realFetch(input, init),
  );
});

afterEach(() => {
  bridge?.remove();
  bridge = null;
});

function cut(pageId: string, row: number, fields: Partial<Cut>): Cut {
  return { ...createCut(pageId, row), ...fields };
}

/** Two pages; ink in row 0's picture cell of page 1 on a visible layer and everywhere on a hidden one. */
async function fixture(texts: Partial<Cut>[]): Promise<{ project: Project; store: PageRasterStore }> {
  const base = createProject('絵コンテ見本', 24, '16:9', K);
  const second = createPage(1);
  const first = base.sheet.pages[0];
  first.layers.push({ id: 'hidden', name: 'hidden', visible: false, opacity: 100 });
  const project: Project = {
    ...base,
    sheet: { ...base.sheet, pages: [first, second] },
    cuts: texts.map((fields, i) => cut(first.id, i, fields)),
  };
  const store = new PageRasterStore(pagePixelSize(K));
  for (const page of project.sheet.pages)
    store.registerPage(
      page.id,
      page.layers.map((l) => l.id),
    );
  const cell = jp5Geometry('16:9').cell(0, 'picture');
  const ink = await store.getLayerCanvas(first.id, first.layers[0].id);
  const ctx = ink.getContext('2d')!;
  ctx.fillStyle = '#000';
  ctx.fillRect(cell.x + 20, cell.y + 20, 60, 60);
  store.markDirty(first.id, first.layers[0].id, { x: 0, y: 0, w: ink.width, h: ink.height });
  const hidden = await store.getLayerCanvas(first.id, 'hidden');
  hidden.getContext('2d')!.fillRect(0, 0, hidden.width, hidden.height);
  store.markDirty(first.id, 'hidden', { x: 0, y: 0, w: hidden.width, h: hidden.height });
  return { project, store };
}

function hostWithKoreanFont(): FakeBridge {
  return installFakeBridge((call) => {
    if (call.command === 'read_system_font') return krFont;
    throw new Error(`unexpected ${call.command}`);
  });
}

const links = async (bytes: Uint8Array) => {
  const doc = await PDFDocument.load(bytes);
  return doc.getPages().map((page) => {
    const annots = page.node.lookupMaybe(PDFName.of('Annots'), PDFArray);
    if (!annots) return [];
    return annots.asArray().map((ref) => {
      const annot = page.doc.context.lookup(ref, PDFDict);
      const action = annot.lookup(PDFName.of('A'), PDFDict);
      const uri = action.lookup(PDFName.of('URI'));
      const rect = annot
        .lookup(PDFName.of('Rect'), PDFArray)
        .asArray()
        .map((n) => Number(n.toString()));
      return {
        uri: uri instanceof PDFHexString ? uri.decodeText() : String(uri),
        hex: uri instanceof PDFHexString,
        rect,
      };
    });
  });
};

// A cell without its border lines.
const inside = (r: { x: number; y: number; w: number; h: number }) => ({
  x: r.x + 3,
  y: r.y + 3,
  w: r.w - 6,
  h: r.h - 6,
});

describe('PDF export', () => {
  test('Japanese texts: subset embedded font, glyphs rendered, text extractable, links safe', async () => {
    // The dialogue cell holds about 16 characters a line: the first address wraps.
    const dialogue = 'ここを見て https://example.com/パス(x)). 続き\nhttp://a.t/?x=1&y\nと https://b/end';
    const { project, store } = await fixture([
      { scene: 'S1', action: 'カメラが左へパン', dialogue, start: 0, end: 47 },
      { action: '(x) /URI 悪い) >>', refImage: undefined },
    ]);
    const bytes = await buildPdf(project, store, true);
    const geometry = jp5Geometry('16:9');
    const pic = geometry.cell(0, 'picture');
    const title = { page: 1, x: 32, y: 30, w: 200, h: 22 };
    const report = await commands.judgePdf(bytesToBase64(bytes), [
      title,
      { page: 1, x: pic.x + 22, y: pic.y + 22, w: 56, h: 56 },
      { page: 1, ...inside(geometry.cell(3, 'picture')) },
      { page: 2, ...inside(geometry.cell(0, 'picture')) },
    ]);
    expect(report.renderErrors).toBe('');
    expect(report.fonts).toHaveLength(1);
    expect(report.fonts[0]).toMatchObject({ emb: 'yes', sub: 'yes', uni: 'yes' });
    expect(report.fonts[0].name).toMatch(/^[A-Z]{6}\+NotoSansJP-Regular$/);
    const text = report.text.replace(/\s+/g, '');
    for (const expected of [
      '絵コンテ見本',
      'カメラが左へパン',
      'ここを見て',
      'https://b/end',
      'No.1/2',
      'No.2/2',
      'Scene',
      'Dialogue',
      '001',
      '002',
      '48',
    ]) {
      expect(text).toContain(expected);
    }
    const [titleInk, inkCell, emptyCell, secondPage] = report.dark;
    expect(titleInk).toBeGreaterThan(400); // glyphs drawn, not blanks
    expect(inkCell).toBeGreaterThan(56 * 2 * 56 * 2 * 0.9); // the visible layer's square
    expect(emptyCell).toBeLessThan(50); // the hidden layer is not there
    expect(secondPage).toBeLessThan(50);

    const pageLinks = await links(bytes);
    const parts = pageLinks[0].map((l) => l.uri);
    expect(parts.slice(0, -2).join('')).toBe('https://example.com/%E3%83%91%E3%82%B9(x');
    expect(parts.length).toBeGreaterThan(3);
    expect(parts.slice(-2)).toEqual(['http://a.t/?x=1&y', 'https://b/end']);
    expect(pageLinks[0].every((l) => l.hex)).toBe(true);
    expect(pageLinks[1]).toEqual([]);
    const [x0, y0, x1, y1] = pageLinks[0][0].rect;
    expect(y1 - y0).toBeCloseTo(10.5, 5);
    expect(x1).toBeGreaterThan(x0);
    // Text that looks like PDF syntax stays text.
    expect(text).toContain('(x)/URI悪い)>>');
    expect(new Set(report.links)).toEqual(new Set(parts));
  });

  test('Korean texts inside the host embed the system Korean font, subset', async () => {
    bridge = hostWithKoreanFont();
    const { project, store } = await fixture([
      { action: '카메라 이동', notes: '메모', dialogue: '안녕 https://k.test/가' },
    ]);
    const bytes = await buildPdf(project, store, true);
    const report = await commands.judgePdf(bytesToBase64(bytes), [
      { page: 1, ...jp5Geometry('16:9').cell(0, 'action') },
    ]);
    expect(bridge.calls.map((c) => c.command)).toEqual(['read_system_font']);
    expect(report.renderErrors).toBe('');
    expect(report.fonts[0]).toMatchObject({ emb: 'yes', sub: 'yes' });
    expect(report.fonts[0].name).toMatch(/^[A-Z]{6}\+NanumGothic$/);
    expect(report.text.replace(/\s+/g, '')).toContain('카메라이동');
    expect(report.dark[0]).toBeGreaterThan(100);
    expect((await links(bytes))[0].map((l) => l.uri)).toEqual(['https://k.test/%EA%B0%80']);
  });

  test('Korean notes pick the Korean font although notes are not printed; without the font the Japanese one', async () => {
    bridge = installFakeBridge((call) => {
      if (call.command === 'read_system_font')
        throw new Error('Failed to read malgun.ttf: No such file or directory');
      throw new Error(`unexpected ${call.command}`);
    });
    const { project, store } = await fixture([{ notes: '한국어' }]);
    const report = await commands.judgePdf(bytesToBase64(await buildPdf(project, store, true)));
    expect(bridge.calls.map((c) => c.command)).toEqual(['read_system_font']);
    expect(report.fonts[0].name).toMatch(/NotoSansJP/);
    expect(report.text).not.toContain('한국어');
  });

  test('the whole font is embedded when not subsetting, and the ink picture is 300 dpi', async () => {
    const { project, store } = await fixture([{ scene: 'A' }]);
    const bytes = await buildPdf(project, store, false);
    const report = await commands.judgePdf(bytesToBase64(bytes), [{ page: 1, x: 32, y: 30, w: 200, h: 22 }]);
    expect(report.fonts[0].sub).toBe('no');
    expect(report.dark[0]).toBeGreaterThan(400);
    expect(report.size).toBeGreaterThan(3_000_000);
    const doc = await PDFDocument.load(bytes);
    expect(doc.getPageCount()).toBe(2);
    expect(pdfLayerPx).toEqual({ w: 2480, h: 3508 });
    // Every page carries one ink picture of that size with its alpha as a soft mask.
    for (const page of doc.getPages()) {
      const xobjects = page.node.Resources()!.lookup(PDFName.of('XObject'), PDFDict);
      const pictures = xobjects.keys().map((key) => xobjects.lookup(key) as PDFRawStream);
      expect(pictures).toHaveLength(1);
      const dict = pictures[0].dict;
      expect([dict.get(PDFName.of('Width'))?.toString(), dict.get(PDFName.of('Height'))?.toString()]).toEqual(
        ['2480', '3508'],
      );
      expect(dict.get(PDFName.of('SMask'))).toBeDefined();
    }
  });

  test('the URI of a link is printable ASCII; existing escapes stay', () => {
    expect(linkUri('https://a.test/a b%20c')).toBe('https://a.test/a%20b%20c');
    expect(linkUri('https://a.test/\ud800x')).toBe('https://a.test/%EF%BF%BDx');
    expect(linkUri('https://a.test/é')).toBe('https://a.test/%C3%A9');
  });

  test('dataUrlToBytes reads Base64 data URLs only', () => {
    expect(dataUrlToBytes('data:image/PNG;name=x;base64,QUJD')).toEqual({
      bytes: new Uint8Array([65, 66, 67]),
      mime: 'image/png',
    });
    expect(() => dataUrlToBytes('blob:x')).toThrow('not a dataURL');
  });

  test('wrapping breaks before the overflowing character and keeps empty lines', async () => {
    const doc = await PDFDocument.create();
    const font = await doc.embedFont('Helvetica');
    const w = font.widthOfTextAtSize('abc', 10);
    expect(wrapTextLines('abcdef\n\nab', font, 10, w + 0.01)).toEqual(['abc', 'def', '', 'ab']);
    expect(wrapTextLines('x', font, 10, 0)).toEqual(['x']);
  });
});
