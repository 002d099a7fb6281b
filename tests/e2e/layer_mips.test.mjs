// The mips an opened project's layers get in the real program are exactly what the engine's own
// scaled decode and halving chain make of their pictures, put into a canvas as the raster store
// puts them: for pictures of several kinds, and one not of the page's size (stretched to it).

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { freshHome, until } from './lib/app.mjs';
import { withEditor } from './lib/editor.mjs';
import { PAGE_PX, inkedLayerPng, pngFile, writeProject } from './lib/projectFiles.mjs';

const { w: W, h: H } = PAGE_PX;

// A drawing in straight RGBA, clear but for its ink: a soft ring whose colour and alpha vary
// around it, hairlines across the page (the detail a halving chain keeps or loses), and a patch
// of every colour at every alpha. `at(x, y)` answers [r, g, b, a] or null where clear.
function drawing() {
  const cx = W / 2;
  const cy = H / 2;
  const ring = (x, y) => {
    const d = Math.abs(Math.hypot(x - cx, y - cy) - 1500);
    if (d > 14) return null;
    const alpha = Math.max(0, Math.min(1, (14 - d) / 5)) * (0.35 + 0.65 * ((x / W + y / H) % 1));
    return [(x * 255) / W, 60, (y * 255) / H, alpha * 255];
  };
  return (x, y) => {
    if (y % 397 === 0 || (x + 3 * y) % 4801 === 0) return [20, 20, 20, 255];
    if (x >= 300 && x < 556 && y >= 400 && y < 560) {
      const n = Math.imul(x + 1, 0x9e3779b1) ^ Math.imul(y + 1, 0x85ebca6b);
      return [n & 0xff, (n >>> 8) & 0xff, (n >>> 16) & 0xff, (x + y * 7) & 0xff];
    }
    return ring(x, y);
  };
}

// The drawing written as a PNG of colour type `colour` and `depth` bits a sample, `size` large.
function drawingPng(colour, depth = 8, { w: W, h: H } = PAGE_PX) {
  const at = drawing();
  const channels = { 2: 3, 4: 2, 6: 4 }[colour];
  const bytes = depth / 8;
  const stride = 1 + W * channels * bytes;
  const raw = Buffer.alloc(stride * H);
  for (let y = 0; y < H; y += 1) {
    for (let x = 0; x < W; x += 1) {
      let px = at(x, y);
      if (colour === 2) {
        // Opaque: the ink over white paper.
        const a = px ? px[3] / 255 : 0;
        px = px ? [0, 1, 2].map((c) => px[c] * a + 255 * (1 - a)) : [255, 255, 255];
      } else if (!px) continue;
      const samples =
        colour === 4 ? [(px[0] + px[1] + px[2]) / 3, px[3]] : colour === 2 ? px.slice(0, 3) : px;
      samples.forEach((v, i) => {
        const o = y * stride + 1 + (x * channels + i) * bytes;
        const level = Math.round(v);
        if (depth === 16) raw.writeUInt16BE(level * 257, o);
        else raw[o] = level;
      });
    }
  }
  return pngFile(W, H, colour, raw, [], depth);
}

const KINDS = [
  { name: 'RGBA', png: () => drawingPng(6) },
  { name: 'palette with a transparent entry', png: () => inkedLayerPng(3, [200, 30, 60]) },
  { name: 'grey + alpha', png: () => drawingPng(4) },
  { name: 'RGB', png: () => drawingPng(2) },
  { name: '16-bit RGBA', png: () => drawingPng(6, 16) },
  { name: 'RGBA smaller than the page', png: () => drawingPng(6, 8, { w: 1500, h: 2100 }) },
];

// For every layer of page 1: the engine's mip of its picture (scaled decode to half size, then
// halved with high-quality smoothing, then drawn into the mip at the canvas's own quality, and
// put into a canvas as the raster store puts it) against the layer's mip in the program.
const COMPARE = `const [pngs, page] = arguments;
  const done = arguments[arguments.length - 1];
  (async () => {
    const mip = { w: Math.ceil(page.w / 8), h: Math.ceil(page.h / 8) };
    const half = { w: Math.ceil(page.w / 2), h: Math.ceil(page.h / 2) };
    const canvas = (w, h) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      return [c, c.getContext('2d', { willReadFrequently: true })];
    };
    const results = [];
    for (const [layer, png] of pngs.entries()) {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const image = new Blob([bytes], { type: 'image/png' });
      let current = await createImageBitmap(image, {
        resizeWidth: half.w, resizeHeight: half.h, resizeQuality: 'high',
      });
      let { w, h } = half;
      const steps = [];
      while (w >= 2 * mip.w && h >= 2 * mip.h) {
        const nw = Math.max(mip.w, Math.ceil(w / 2));
        const nh = Math.max(mip.h, Math.ceil(h / 2));
        const [step, ctx] = canvas(nw, nh);
        ctx.imageSmoothingQuality = 'high';
        ctx.drawImage(current, 0, 0, w, h, 0, 0, nw, nh);
        steps.push(step);
        current = step;
        [w, h] = [nw, nh];
      }
      const [made, madeCtx] = canvas(mip.w, mip.h);
      madeCtx.drawImage(current, 0, 0, w, h, 0, 0, mip.w, mip.h);
      const [put, putCtx] = canvas(mip.w, mip.h);
      putCtx.putImageData(madeCtx.getImageData(0, 0, mip.w, mip.h), 0, 0);
      const engine = putCtx.getImageData(0, 0, mip.w, mip.h).data;
      for (const c of [...steps, made, put]) c.width = 0;
      const own = window.__tsplMipPixels(0, layer);
      let differing = 0;
      let inked = 0;
      for (let o = 0; o < engine.length; o += 4) {
        const same = [0, 1, 2, 3].every((c) => engine[o + c] === own[o + c]);
        if (!same) differing += 1;
        if (engine[o + 3] > 0) inked += 1;
      }
      results.push({ differing, inked, pixels: engine.length / 4 });
    }
    return { results };
  })().then(done, (e) => done({ error: String(e) }));`;

test('the layers of an opened project get the engine’s mips of their pictures, of every kind', async () => {
  const home = freshHome();
  const pngs = KINDS.map((kind) => kind.png());
  const manifest = writeProject(join(home.root, 'Mips'), 'Mips', [0, 0, 0], {
    pages: 1,
    layers: KINDS.length,
    picture: (_, layer) => pngs[layer],
  });
  await withEditor(
    async ({ session }) => {
      await until(
        'the opened project',
        () =>
          session.execute(
            `return window.__tsplMipPixels(0, arguments[0]) !== null && !document.querySelector('.lt-pages-loading')`,
            KINDS.length - 1,
          ),
        120_000,
      );
      const seen = await session.executeAsync(
        COMPARE,
        pngs.map((png) => png.toString('base64')),
        PAGE_PX,
      );
      assert.equal(seen.error, undefined);
      KINDS.forEach((kind, i) => {
        const { differing, inked, pixels } = seen.results[i];
        assert.ok(inked > pixels / 100, `${kind.name}: the mip holds ink`);
        assert.equal(differing, 0, `${kind.name}: mip pixels differing`);
      });
    },
    { home, args: [manifest] },
  );
});
