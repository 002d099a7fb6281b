// A page's pictures in the real program hold exactly the pixels the engine's own decoder gives
// for their files, partly transparent colours included, when the page first wakes and when it
// wakes again after it was put away.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { freshHome, until } from './lib/app.mjs';
import { click, pageShown, withEditor } from './lib/editor.mjs';
import { softLayerPng, writeProject } from './lib/projectFiles.mjs';

const SOFT = { x: 300, y: 400, w: 256, h: 160 };

// Compares the live layer with the engine's decode of `png` (Base64) over the soft area.
const COMPARE = `const [png, area, page] = arguments;
  const done = arguments[arguments.length - 1];
  (async () => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const engine = ctx.getImageData(area.x, area.y, area.w, area.h).data;
    canvas.width = 0;
    const live = window.__tsplLayerPixels(page, 0, area.x, area.y, area.w, area.h);
    let differing = 0;
    let soft = 0;
    for (let i = 0; i < engine.length; i += 1) if (live[i] !== engine[i]) differing += 1;
    for (let i = 3; i < engine.length; i += 4) if (engine[i] > 0 && engine[i] < 255) soft += 1;
    return { differing, soft };
  })().then(done, (e) => done({ error: String(e) }));`;

test('a page holds exactly what the engine decodes of its pictures, soft ink included, each time it wakes', async () => {
  const home = freshHome();
  const png = softLayerPng(SOFT);
  const manifest = writeProject(join(home.root, 'Soft'), 'Soft', [0, 0, 0], {
    pages: 3,
    layers: 1,
    picture: (page) => (page === 0 ? png : null),
  });
  await withEditor(
    async ({ session }) => {
      await until(
        'the opened project',
        async () =>
          (await session.execute(`return document.querySelectorAll('.tp-thumbs .tp-thumb').length`)) === 3,
        120_000,
      );
      const live = (page) =>
        until(
          `page ${page + 1} sharp`,
          () => session.execute(`return window.__tsplPageLive(${page})`),
          120_000,
        );
      const compare = async (what) => {
        const seen = await session.executeAsync(COMPARE, png.toString('base64'), SOFT, 0);
        assert.equal(seen.error, undefined);
        assert.ok(seen.soft > SOFT.w * SOFT.h * 0.9, `${what}: the area is soft ink`);
        assert.equal(seen.differing, 0, `${what}: bytes differing from the engine's decode`);
      };
      await live(0);
      await compare('first wake');
      // Two pages stay live: showing the other two puts page 1 away, and showing it wakes it again.
      for (const page of [1, 2, 0]) {
        await click(session, '.tp-thumbs .tp-thumb', page);
        await pageShown(session, page);
        await live(page);
      }
      await compare('woken again');
    },
    { home, args: [manifest] },
  );
});
