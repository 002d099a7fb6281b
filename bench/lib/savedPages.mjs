// Layer pictures as the program itself saves them: page-size RGBA PNGs written by the web
// view's own PNG encoder (`OffscreenCanvas.convertToBlob` in a worker, the call a save makes),
// so colour type, bit depth, ancillary chunks, row filters and compression are the save's.
// Their pixels are drawn in the same engine with the kinds of ink a storyboard layer holds:
// pen lines and filled shapes (opaque, anti-aliased edges), pencil (thin strokes of
// partly transparent grain), marker (wide see-through strokes), airbrush dabs and a
// gradient tone (every alpha level). Each picture is drawn from its own seed, so no two are
// alike. Made once per run (the benchmark run's temporary folder) and reused by the
// benchmarks that open, switch and count pages.

import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { waitForPage, withApp } from '../../tests/e2e/lib/app.mjs';
import { PAGE_PX } from '../../tests/e2e/lib/projectFiles.mjs';

// Raise when the drawing changes, so that no old pictures are taken for new ones.
const VERSION = 1;
const WORKERS = 4;

// The worker drawing and encoding one picture: { seed, ink, layer } in, PNG blob out.
const WORKER = `
const [W, H] = [${PAGE_PX.w}, ${PAGE_PX.h}];
// The picture cells of the sheet's five rows, in page pixels.
const cells = [0, 1, 2, 3, 4].map((row) => ({ x: 770, y: 818 + row * 1132, w: 2012, h: 1132 }));
const random = (seed) => () => {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const rgba = (c, a) => 'rgba(' + c[0] + ',' + c[1] + ',' + c[2] + ',' + a + ')';
self.onmessage = async ({ data: { id, seed, ink, layer } }) => {
  try {
    const r = random(seed);
    const canvas = new OffscreenCanvas(W, H);
    const ctx = canvas.getContext('2d');
    const graphite = [70, 70, 74];
    const tone = [120, 120, 128];
    const inCell = (c, m = 40) => ({ x: c.x + m + r() * (c.w - 2 * m), y: c.y + m + r() * (c.h - 2 * m) });
    // A smooth curve of a few segments through the cell.
    const curve = (c, reach) => {
      let p = inCell(c);
      ctx.beginPath();
      ctx.moveTo(p.x, p.y);
      const n = 1 + Math.floor(r() * 3);
      for (let i = 0; i < n; i += 1) {
        const q = { x: p.x + (r() - 0.5) * reach, y: p.y + (r() - 0.5) * reach };
        const end = { x: p.x + (r() - 0.5) * reach, y: p.y + (r() - 0.5) * reach };
        ctx.quadraticCurveTo(q.x, q.y, end.x, end.y);
        p = end;
      }
    };
    const pen = (c, colour, n) => {
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      for (let i = 0; i < n; i += 1) {
        ctx.strokeStyle = rgba(colour, 1);
        ctx.lineWidth = 2 + r() * 6;
        curve(c, 500);
        ctx.stroke();
      }
    };
    const pencil = (c, n) => {
      ctx.lineCap = 'round';
      for (let i = 0; i < n; i += 1) {
        let p = inCell(c);
        const dir = r() * Math.PI * 2;
        const len = 150 + r() * 600;
        for (let s = 0; s < len; s += 6) {
          const a = dir + Math.sin(s / 90) * 0.4;
          const q = { x: p.x + Math.cos(a) * 6, y: p.y + Math.sin(a) * 6 };
          ctx.strokeStyle = rgba(graphite, 0.15 + r() * 0.5);
          ctx.lineWidth = 1.5 + r() * 2;
          ctx.beginPath();
          ctx.moveTo(p.x + (r() - 0.5) * 2, p.y + (r() - 0.5) * 2);
          ctx.lineTo(q.x, q.y);
          ctx.stroke();
          p = q;
        }
      }
    };
    const marker = (c, colour, n) => {
      ctx.lineCap = 'round';
      for (let i = 0; i < n; i += 1) {
        ctx.strokeStyle = rgba(colour, 0.3 + r() * 0.25);
        ctx.lineWidth = 30 + r() * 50;
        curve(c, 700);
        ctx.stroke();
      }
    };
    const airbrush = (c, colour, n) => {
      for (let i = 0; i < n; i += 1) {
        const p = inCell(c, 100);
        const radius = 60 + r() * 180;
        const g = ctx.createRadialGradient(p.x, p.y, 0, p.x, p.y, radius);
        g.addColorStop(0, rgba(colour, 0.4 + r() * 0.4));
        g.addColorStop(1, rgba(colour, 0));
        ctx.fillStyle = g;
        ctx.fillRect(p.x - radius, p.y - radius, 2 * radius, 2 * radius);
      }
    };
    const gradient = (c, colour) => {
      const top = c.y + r() * c.h * 0.3;
      const bottom = top + c.h * (0.3 + r() * 0.4);
      const g = ctx.createLinearGradient(0, top, 0, bottom);
      g.addColorStop(0, rgba(colour, 0.7));
      g.addColorStop(1, rgba(colour, 0));
      ctx.fillStyle = g;
      ctx.fillRect(c.x + 20, top, c.w - 40, bottom - top);
    };
    const shapes = (c, colour, n) => {
      ctx.fillStyle = rgba(colour, 1);
      for (let i = 0; i < n; i += 1) {
        const p = inCell(c, 250);
        ctx.beginPath();
        ctx.ellipse(p.x, p.y, 60 + r() * 180, 80 + r() * 220, r() * Math.PI, 0, Math.PI * 2);
        ctx.fill();
      }
    };
    for (const c of cells) {
      if (layer % 4 === 0) {
        pencil(c, 25);
        pen(c, graphite, 4);
      } else if (layer % 4 === 1) {
        pen(c, ink, 40);
        shapes(c, ink, 2);
      } else if (layer % 4 === 2) {
        marker(c, tone, 6);
        airbrush(c, tone, 6);
        if (r() < 0.4) gradient(c, ink);
      } else {
        pen(c, ink, 10);
        marker(c, ink, 3);
      }
    }
    const blob = await canvas.convertToBlob({ type: 'image/png' });
    canvas.width = 0;
    canvas.height = 0;
    self.postMessage({ id, blob });
  } catch (error) {
    self.postMessage({ id, error: String(error) });
  }
};`;

// Draws and encodes the pictures of `jobs` in the page's workers; answers them in Base64.
const MAKE = `const [source, jobs, workers] = arguments;
  const done = arguments[arguments.length - 1];
  window.__benchPictureWorkers ??= Array.from({ length: workers }, () =>
    new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' }))));
  const pool = window.__benchPictureWorkers;
  const one = (job, worker) => new Promise((resolve, reject) => {
    worker.onmessage = async ({ data }) => {
      if (data.error) return reject(new Error(data.error));
      const bytes = new Uint8Array(await data.blob.arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      resolve(btoa(text));
    };
    worker.postMessage({ id: 0, ...job });
  });
  Promise.all(jobs.map((job, i) => one(job, pool[i % pool.length]))).then(done, (e) => done({ error: String(e) }));`;

/**
 * The PNG files of `pages` × `layers` pictures with ink `ink`, as the program saves them:
 * `picture(page, layer)` answers a file's bytes. Drawn and encoded in the real program at
 * the first call of a run, read from the run's temporary folder after that.
 */
export async function savedPages(ink, { pages = 20, layers = 4 } = {}) {
  // A smaller project takes the first pages of the usual 20 x 4, made once for all.
  if (pages < 20 && layers <= 4) return savedPages(ink);
  const root = process.env.BENCH_FIXTURES || join(tmpdir(), 'tessaplan-bench-fixtures');
  const dir = join(root, `saved-v${VERSION}-${ink.join('.')}-${pages}x${layers}`);
  const file = (p, l) => join(dir, `${p}-${l}.png`);
  if (!existsSync(join(dir, 'complete'))) {
    mkdirSync(dir, { recursive: true });
    const start = Date.now();
    await withApp({}, async ({ session }) => {
      await waitForPage(session);
      const all = [];
      for (let p = 0; p < pages; p += 1)
        for (let l = 0; l < layers; l += 1)
          all.push({ p, l, seed: (ink[0] * 65536 + ink[1] * 256 + ink[2]) ^ (p * 977 + l * 131 + 1) });
      for (let i = 0; i < all.length; i += WORKERS) {
        const batch = all.slice(i, i + WORKERS);
        const jobs = batch.map(({ l, seed }) => ({ seed, ink, layer: l }));
        const answer = await session.executeAsync(MAKE, WORKER, jobs, WORKERS);
        if (!Array.isArray(answer)) throw new Error(`drawing the pictures failed: ${answer?.error}`);
        batch.forEach(({ p, l }, k) => {
          writeFileSync(`${file(p, l)}.tmp`, Buffer.from(answer[k], 'base64'));
          renameSync(`${file(p, l)}.tmp`, file(p, l));
        });
      }
    });
    writeFileSync(join(dir, 'complete'), '');
    console.log(
      `  (drew and encoded ${pages * layers} saved-kind pictures in the program in ${((Date.now() - start) / 1000).toFixed(0)} s)`,
    );
  }
  return (page, layer) => readFileSync(file(page, layer));
}

/**
 * The pictures a benchmark's project is made of, chosen by BENCH_PICTURES: "palette" (the
 * default: small palette PNGs, quick to make) or "saved" (RGBA PNGs as the program saves
 * them). Answers the figures' label and, for `writeProject`, the `picture` of ink `ink` (the
 * palette pictures take `writeProject`'s own ink).
 */
export async function benchPictures(ink = [0, 190, 255], size = undefined) {
  const kind = process.env.BENCH_PICTURES || 'palette';
  if (kind === 'palette') return { label: 'palette pictures', picture: null };
  if (kind !== 'saved') throw new Error(`BENCH_PICTURES is "palette" or "saved", not "${kind}"`);
  return { label: 'RGBA pictures as the program saves them', picture: await savedPages(ink, size) };
}
