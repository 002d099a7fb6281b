import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { setLanguage } from '../i18n/language';
import { pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { createCut, createPage, createProject, type Cut, type Project } from '../model/records';
import { base64ToBytes } from '../host/bytes';
import { installFakeBridge, type FakeBridge, type RecordedCall } from '../testing/fakeBridge';
import type { JobContext } from '../jobs/jobRunner';
import { pictureCellPx, pictureSize, renderCutPicture } from './cutPictures';
import { batchEntries } from './exportFiles';
import { exportAllCutPngs, exportCutPng } from './pngExport';

const K = 1;
let bridge: FakeBridge | null = null;
beforeAll(() => setLanguage('en', false));
afterEach(() => {
  bridge?.remove();
  bridge = null;
});

/** A red square as a reference picture. */
function redPicture(w: number, h: number): string {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const ctx = c.getContext('2d')!;
  ctx.fillStyle = '#ff0000';
  ctx.fillRect(0, 0, w, h);
  return c.toDataURL('image/png');
}

interface Fixture {
  project: Project;
  store: PageRasterStore;
}

/**
 * Page 1: layer "a" black ink at opacity 40 over the whole page, layer "hidden" hidden with ink,
 * layer "empty" visible without ink. Cuts: rows 0 and 1 of page 2 and row 3 of page 1.
 */
async function fixture(cutFields: Partial<Cut>[] = []): Promise<Fixture> {
  const base = createProject('P', 24, '16:9', K);
  const p1 = base.sheet.pages[0];
  p1.layers = [
    { id: 'a', name: 'a', visible: true, opacity: 40 },
    { id: 'hidden', name: 'h', visible: false, opacity: 100 },
    { id: 'empty', name: 'e', visible: true, opacity: 100 },
  ];
  const p2 = createPage(1);
  const cuts = [
    { ...createCut(p1.id, 3), ...cutFields[0] },
    { ...createCut(p2.id, 0), ...cutFields[1] },
    { ...createCut(p2.id, 1), ...cutFields[2] },
  ];
  const project: Project = { ...base, sheet: { ...base.sheet, pages: [p1, p2] }, cuts };
  const store = new PageRasterStore(pagePixelSize(K));
  for (const page of project.sheet.pages)
    store.registerPage(
      page.id,
      page.layers.map((l) => l.id),
    );
  for (const id of ['a', 'hidden']) {
    const canvas = await store.getLayerCanvas(p1.id, id);
    const ctx = canvas.getContext('2d')!;
    ctx.fillStyle = id === 'a' ? '#000000' : '#0000ff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    store.markDirty(p1.id, id, { x: 0, y: 0, w: canvas.width, h: canvas.height });
  }
  return { project, store };
}

function pixel(canvas: HTMLCanvasElement, x: number, y: number): number[] {
  return [...canvas.getContext('2d')!.getImageData(x, y, 1, 1).data];
}

async function pngSize(bytes: Uint8Array): Promise<[number, number]> {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: 'image/png' }));
  return [bitmap.width, bitmap.height];
}

function recordingJob(): JobContext & { lines: string[]; outputs: string[] } {
  const lines: string[] = [];
  const outputs: string[] = [];
  return {
    lines,
    outputs,
    signal: new AbortController().signal,
    check: () => undefined,
    progress: (phase, ratio) => lines.push(`${phase} ${ratio ?? '-'}`),
    log: (text) => lines.push(text),
    preview: () => undefined,
    output: (path) => outputs.push(path),
  };
}

describe('cut pictures', () => {
  test('layers: hidden and inkless ones add nothing, opacity 40 draws at 40 %; references fit and follow their opacity', async () => {
    const { project, store } = await fixture([
      {},
      { refImage: redPicture(40, 40) },
      { refImage: redPicture(40, 40), refOpacity: 0 },
    ]);
    const [inked, withRef, refOff] = project.cuts;
    const size = pictureSize(project);
    expect(pictureCellPx(project, 0)).toMatchObject({ w: size.w, h: size.h });

    const a = await renderCutPicture(store, project, inked);
    expect([a.width, a.height]).toEqual([size.w, size.h]);
    // 40 % black over white, nothing of the blue hidden layer.
    const [r, g, b] = pixel(a, 10, 10);
    expect(r).toBeGreaterThanOrEqual(150);
    expect(r).toBeLessThanOrEqual(156);
    expect(g).toBe(r);
    expect(b).toBe(r);

    const ref = await renderCutPicture(store, project, withRef);
    const mid = pixel(ref, Math.floor(ref.width / 2), Math.floor(ref.height / 2));
    expect(mid[0]).toBe(255);
    expect(mid[1]).toBeGreaterThanOrEqual(126);
    expect(mid[1]).toBeLessThanOrEqual(129); // red at 50 % on white
    expect(pixel(ref, 2, Math.floor(ref.height / 2))).toEqual([255, 255, 255, 255]); // letterbox stays white

    const off = await renderCutPicture(store, project, refOff);
    expect(pixel(off, Math.floor(off.width / 2), Math.floor(off.height / 2))).toEqual([255, 255, 255, 255]);
  });

  test('a 16:9 project at resolution 8 renders 960 wide as 960 × 540', async () => {
    const project = { ...createProject('P', 24, '16:9', 8) };
    project.cuts = [createCut(project.sheet.pages[0].id, 0)];
    const store = new PageRasterStore(pagePixelSize(8));
    store.registerPage(
      project.sheet.pages[0].id,
      project.sheet.pages[0].layers.map((l) => l.id),
    );
    expect(pictureSize(project)).toEqual({ w: 2014, h: 1133 });
    const canvas = await renderCutPicture(store, project, project.cuts[0], 960);
    expect([canvas.width, canvas.height]).toEqual([960, 540]);
  });

  test('a cut whose page is gone fails with its id', async () => {
    const { project, store } = await fixture();
    const lost = { ...project.cuts[0], pageId: 'nowhere', id: 'c-1' };
    await expect(renderCutPicture(store, project, lost)).rejects.toThrow('Page for cut c-1 not found');
  });
});

describe('PNG export', () => {
  const answers = (dir: string | null, file: string | null) => (call: RecordedCall) => {
    if (call.command === 'pick_export_dir') return dir;
    if (call.command === 'pick_export_file') return file;
    return null;
  };

  test('all cuts go to the folder as CUT001.png … in cut order, in one call', async () => {
    bridge = installFakeBridge(answers('/out', null));
    const { project, store } = await fixture();
    const job = recordingJob();
    expect(await exportAllCutPngs(project, store, job)).toBe(true);
    const writes = bridge.calls.filter((c) => c.command === 'write_files_to_dir');
    expect(writes).toHaveLength(1);
    const { dir, files } = writes[0].args as { dir: string; files: { relPath: string; base64: string }[] };
    expect(dir).toBe('/out');
    expect(files.map((f) => f.relPath)).toEqual(['CUT001.png', 'CUT002.png', 'CUT003.png']);
    const size = pictureSize(project);
    expect(await pngSize(base64ToBytes(files[0].base64))).toEqual([size.w, size.h]);
    expect(job.outputs).toEqual(['/out']);
    expect(job.lines).toContain('Exported 3 images');
    expect(job.lines).toContain('Cropping cuts 1');
  });

  test('closing the folder or file dialog abandons before anything is written; no cuts fails first', async () => {
    bridge = installFakeBridge(answers(null, null));
    const { project, store } = await fixture();
    expect(await exportAllCutPngs(project, store, recordingJob())).toBe(false);
    await expect(exportAllCutPngs({ ...project, cuts: [] }, store, recordingJob())).rejects.toThrow(
      'There are no cuts to export.',
    );
    expect(await exportCutPng(project, store, project.cuts[0], 1, recordingJob())).toBe(false);
    expect(bridge.calls.map((c) => c.command)).toEqual(['pick_export_dir', 'pick_export_file']);
  });

  test('one cut goes to the chosen file as a raw body with its path header', async () => {
    bridge = installFakeBridge(answers(null, '/out/CUT002.png'));
    const { project, store } = await fixture();
    const job = recordingJob();
    expect(await exportCutPng(project, store, project.cuts[1], 2, job)).toBe(true);
    const pick = bridge.calls.find((c) => c.command === 'pick_export_file')!;
    expect(pick.args).toEqual({ defaultName: 'CUT002.png', filterName: 'PNG Image', ext: 'png' });
    const write = bridge.calls.find((c) => c.command === 'write_binary_bytes')!;
    expect(write.options?.headers).toEqual({ 'x-path': '%2Fout%2FCUT002.png' });
    const size = pictureSize(project);
    expect(await pngSize(write.args as Uint8Array)).toEqual([size.w, size.h]);
    expect(job.lines).toContain(`CUT002 / ${size.w}×${size.h}`);
  });

  test('in the browser preview one cut is offered as a download named after the cut', async () => {
    const { project, store } = await fixture();
    const clicked: { name: string; href: string }[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push({ name: this.download, href: this.href });
    });
    globalThis.__TESSAPLAN_BROWSER__ = true;
    try {
      expect(await exportCutPng(project, store, project.cuts[2], 12)).toBe(true);
    } finally {
      globalThis.__TESSAPLAN_BROWSER__ = undefined;
      click.mockRestore();
    }
    expect(clicked).toHaveLength(1);
    expect(clicked[0].name).toBe('CUT012.png');
    const bytes = new Uint8Array(await (await fetch(clicked[0].href)).arrayBuffer());
    const size = pictureSize(project);
    expect(await pngSize(bytes)).toEqual([size.w, size.h]);
  });

  test('large batches are cut into calls of bounded size, a single large file going alone', () => {
    const entry = (name: string, n: number) => ({ relPath: name, base64: 'A'.repeat(n) });
    const batches = batchEntries(
      [entry('a', 4), entry('b', 4), entry('c', 3), entry('d', 20), entry('e', 1)],
      10,
    );
    expect(batches.map((b) => b.map((f) => f.relPath))).toEqual([['a', 'b'], ['c'], ['d'], ['e']]);
    expect(batchEntries([], 10)).toEqual([[]]);
  });
});
