// Exports of a 20-page project (two inked layers per page at K=8, one cut per row: 100 cuts) in
// the real program. PNG of all cuts against Node's native zlib encoding the same pixels as PNG
// files; the PDF in seconds per page against the web view rendering the same pages' ink
// pictures (layers decoded, drawn at 300 dpi, encoded as PNG) in the same run.

import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

import { freshHome, scriptedDialogs, sleep, until, waitForPage, withApp } from '../tests/e2e/lib/app.mjs';
import { finishedJob, closeJob, menu } from '../tests/e2e/lib/jobs.mjs';
import { readPng } from '../tests/e2e/lib/png.mjs';
import { writeProject } from '../tests/e2e/lib/projectFiles.mjs';

const PAGES = 20;
const LAYERS = 2;

/** The seconds of a job as its log states them ("Done (12.3 s)"). */
function jobSeconds(view) {
  const text = readFileSync(view.log.replace(/^Log: /, ''), 'utf8');
  const m = /Done \(([\d.]+) s\)/.exec(text);
  return m ? Number(m[1]) : NaN;
}

/** Encodes RGBA pixels as a PNG file's compressed data the plain way: no filter, zlib level 6. */
function nativePngMs(pictures) {
  const t0 = process.hrtime.bigint();
  let bytes = 0;
  for (const { width, height, pixels } of pictures) {
    const stride = width * 4;
    const raw = Buffer.alloc((stride + 1) * height);
    for (let y = 0; y < height; y += 1) pixels.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
    bytes += deflateSync(raw, { level: 6 }).length;
  }
  return { ms: Number(process.hrtime.bigint() - t0) / 1e6, bytes };
}

/** The page's own time to render each page's ink picture as a PNG: decode, draw at 300 dpi, encode. */
async function pagePngMs(session, dir, layerFiles, pages) {
  let total = 0;
  for (const page of pages) {
    const ms = await session.executeAsync(
      `const [dir, rels, done] = arguments;
      const ipc = window.__TESSAPLAN_IPC__;
      (async () => {
        const files = [];
        for (const relPath of rels) files.push(await ipc.invoke('read_project_file', { dir, relPath }));
        const t0 = performance.now();
        const canvas = document.createElement('canvas');
        canvas.width = 2480;
        canvas.height = 3508;
        const ctx = canvas.getContext('2d');
        ctx.imageSmoothingQuality = 'high';
        for (const bytes of files) {
          const bitmap = await createImageBitmap(new Blob([bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes)], { type: 'image/png' }));
          ctx.drawImage(bitmap, 0, 0, bitmap.width, bitmap.height, 0, 0, 2480, 3508);
          bitmap.close();
        }
        const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
        await blob.arrayBuffer();
        canvas.width = 0;
        return performance.now() - t0;
      })().then(done, (e) => done('failed: ' + e));`,
      dir,
      page.layers.map((layer) => layerFiles[`${page.id}/${layer.id}`]),
    );
    if (typeof ms !== 'number') throw new Error(String(ms));
    total += ms;
  }
  return total;
}

const home = freshHome();
const work = join(home.root, 'work');
const file = writeProject(join(work, 'Bench'), 'Bench', [0, 0, 0], {
  pages: PAGES,
  layers: LAYERS,
  cuts: true,
});
const manifest = JSON.parse(readFileSync(file, 'utf8'));
const dialogs = scriptedDialogs(home.root);
dialogs.answer([
  { kind: 'folder', answer: join(work, 'pngs') },
  { kind: 'save', answer: join(work, 'Bench.pdf') },
]);
await withApp(
  { home, args: [file], extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } },
  async ({ session }) => {
    await waitForPage(session);
    await until(
      'the opened project',
      async () =>
        session.execute(
          `const el = document.querySelector('.lt-projname'); return !!el && el.textContent.includes('Bench');`,
        ),
      120_000,
    );
    await sleep(1500);

    await menu(session, 'Export', 'PNG', 'All Cuts…');
    const png = await finishedJob(session, 600_000);
    if (png.status !== 'done') throw new Error(`PNG export ${png.status}: ${png.error}`);
    const pngSec = jobSeconds(png);
    await closeJob(session);
    const names = readdirSync(join(work, 'pngs')).sort();
    const pictures = names.map((name) => readPng(join(work, 'pngs', name)));
    const native = nativePngMs(pictures);
    const written = names.reduce((n, name) => n + readFileSync(join(work, 'pngs', name)).length, 0);
    console.log(
      `PNG export of all ${names.length} cuts (${pictures[0].width}x${pictures[0].height}): ${pngSec.toFixed(1)} s ` +
        `(${((pngSec * 1000) / names.length).toFixed(0)} ms a cut, ${(written / 1048576).toFixed(1)} MiB); native zlib PNG encode of the same pixels ` +
        `${(native.ms / 1000).toFixed(2)} s (${(native.bytes / 1048576).toFixed(1)} MiB): ${((pngSec * 1000) / native.ms).toFixed(2)}x`,
    );

    await menu(session, 'Export', 'PDF…');
    const pdf = await finishedJob(session, 900_000);
    if (pdf.status !== 'done') throw new Error(`PDF export ${pdf.status}: ${pdf.error}`);
    const pdfSec = jobSeconds(pdf);
    await closeJob(session);
    const pageMs = await pagePngMs(session, join(work, 'Bench'), manifest.layerFiles, manifest.sheet.pages);
    const pdfBytes = readFileSync(join(work, 'Bench.pdf')).length;
    console.log(
      `PDF export of ${PAGES} pages: ${pdfSec.toFixed(1)} s, ${(pdfSec / PAGES).toFixed(2)} s a page (${(pdfBytes / 1048576).toFixed(1)} MiB); ` +
        `the page rendering the same pages' ink pictures as PNG ${(pageMs / 1000).toFixed(1)} s ` +
        `(${(pageMs / 1000 / PAGES).toFixed(2)} s a page): ${((pdfSec * 1000) / pageMs).toFixed(2)}x`,
    );
  },
);
