// Saving and opening a 20-page project with four inked layers per page at K=8 in the real
// program: the first save (Save As into a new folder, every layer encoded and sent), a second
// save after one stroke, and opening the project again until its first sheet is painted. The
// host-side write rate is measured by sending the pictures that save wrote once more through
// the page's bridge, against a plain file write of the same bytes in the same run.

import {
  closeSync,
  existsSync,
  fsyncSync,
  mkdirSync,
  openSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeSync,
} from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { freshHome, scriptedDialogs, sleep, until, waitForPage, withApp } from '../tests/e2e/lib/app.mjs';
import { PAGE_PX, writeProject } from '../tests/e2e/lib/projectFiles.mjs';

const PAGES = 20;
const LAYERS = 4;
const ROW1_PICTURE = { x: 222 / 595.28, y: 173 / 841.89 };
const CONTROL = '\uE009';
const SHIFT = '\uE008';

async function stagePoint(session, fraction) {
  const box =
    await session.execute(`const el = document.querySelector('.lt-stagecol canvas[role="img"]').parentElement;
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, w: el.clientWidth - 14, h: el.clientHeight - 22 };`);
  const scale = Math.min(box.w / PAGE_PX.w, box.h / PAGE_PX.h) * 0.94;
  const camX = (PAGE_PX.w - box.w / scale) / 2;
  const camY = (PAGE_PX.h - box.h / scale) / 2;
  return {
    x: Math.round(box.left + (fraction.x * PAGE_PX.w - camX) * scale),
    y: Math.round(box.top + (fraction.y * PAGE_PX.h - camY) * scale),
  };
}

async function chord(session, ...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
  await session.command('POST', '/actions', {
    actions: [{ type: 'key', id: 'keys', actions: [...down, ...up] }],
  });
  await session.command('DELETE', '/actions');
}

async function strokeRow1(session) {
  const c = await stagePoint(session, ROW1_PICTURE);
  const points = [-40, -20, 0, 20, 40].map((dx, i) => ({ x: c.x + dx, y: c.y + 30 + (i % 2 ? 6 : -6) }));
  const [first, ...rest] = points;
  await session.command('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'pen',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, origin: 'viewport', x: first.x, y: first.y },
          { type: 'pointerDown', button: 0 },
          ...rest.map((p) => ({ type: 'pointerMove', duration: 40, origin: 'viewport', x: p.x, y: p.y })),
          { type: 'pointerUp', button: 0 },
        ],
      },
    ],
  });
}

const clean = (session) => session.execute(`return !document.querySelector('.lt-dirty')`);
const projectName = (session) =>
  session.execute(`const el = document.querySelector('.lt-projname'); return el ? el.textContent : '';`);

function picturesOf(dir) {
  const out = [];
  for (const page of readdirSync(join(dir, 'Pages'))) {
    for (const name of readdirSync(join(dir, 'Pages', page))) out.push(`Pages/${page}/${name}`);
  }
  return out;
}

/** Sends the pictures through the page's bridge as one save; answers the milliseconds of the puts. */
async function hostPutMs(session, target, source, rels) {
  return session.executeAsync(
    `const [target, source, rels, done] = arguments;
    const ipc = window.__TESSAPLAN_IPC__;
    (async () => {
      await ipc.invoke('save_begin', { dir: target, manifestName: 'Replay.tspl', cleanDirs: ['Pages', 'Refs'] });
      let ms = 0;
      for (const rel of rels) {
        const bytes = await ipc.invoke('read_project_file', { dir: source, relPath: rel });
        const body = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
        const plain = rel.replace(/-[0-9a-f]{16}\\.png$/, '.png');
        const t0 = performance.now();
        await ipc.invoke('save_put_bytes', body, { headers: { 'x-dir': encodeURIComponent(target), 'x-rel': encodeURIComponent(plain) } });
        ms += performance.now() - t0;
      }
      await ipc.invoke('save_commit', { dir: target, manifestName: 'Replay.tspl', projectJson: '{}', keep: [], protect: [], cleanDirs: [] });
      return ms;
    })().then(done, (e) => done('failed: ' + e));`,
    target,
    source,
    rels,
  );
}

// A one-thread native libpng decode of the pictures (median of three), the opening's baseline.
function nativeDecodeMs(files) {
  const decoder = join(process.env.MINIMAL_WEBVIEW_BIN, '..', 'bench_png_decode');
  return Number(/median ([\d.]+)/.exec(execFileSync(decoder, ['3', ...files], { encoding: 'utf8' }))[1]);
}

function plainWriteMs(dir, sources) {
  mkdirSync(dir, { recursive: true });
  const buffers = sources.map((file) => readFileSync(file));
  const t0 = process.hrtime.bigint();
  buffers.forEach((bytes, i) => {
    const fd = openSync(join(dir, `${i}.png`), 'w');
    writeSync(fd, bytes);
    fsyncSync(fd);
    closeSync(fd);
  });
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

const home = freshHome();
const work = join(home.root, 'work');
try {
  const t0 = Date.now();
  const source = writeProject(join(work, 'Bench'), 'Bench', [0, 0, 0], { pages: PAGES, layers: LAYERS });
  // Opened last; its cyan ink tells its painted sheet from the black one shown before.
  const other = writeProject(join(work, 'Other'), 'Other', [0, 190, 255], { pages: PAGES, layers: LAYERS });
  console.log(`two projects made: ${PAGES} pages x ${LAYERS} layers at K=8 in ${Date.now() - t0} ms`);
  const dialogs = scriptedDialogs(home.root);
  await withApp(
    { home, args: [source], extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } },
    async ({ session }) => {
      await waitForPage(session);
      await until('the opened project', async () => (await projectName(session)).includes('Bench'), 120_000);
      await sleep(1000);

      // First save: Save As into a new folder sends every layer.
      const copy = join(work, 'Copy', 'Copy.tspl');
      dialogs.answer([{ kind: 'save', answer: join(work, 'Copy') }]);
      let start = process.hrtime.bigint();
      await chord(session, CONTROL, SHIFT, 's');
      await until('the first save', async () => existsSync(copy), 300_000);
      const firstMs = Number(process.hrtime.bigint() - start) / 1e6;
      await sleep(500);

      // Second save after one stroke: only that page is sent.
      await strokeRow1(session);
      await until('the stroke', async () => !(await clean(session)), 20_000);
      start = process.hrtime.bigint();
      await chord(session, CONTROL, 's');
      await until(
        'the second save',
        async () => existsSync(`${copy}.prev`) && (await clean(session)),
        300_000,
      );
      const secondMs = Number(process.hrtime.bigint() - start) / 1e6;

      const pictures = picturesOf(join(work, 'Copy'));
      const bytes = pictures.reduce((sum, rel) => sum + statSync(join(work, 'Copy', rel)).size, 0);
      const putMs = await hostPutMs(session, join(work, 'Replay'), join(work, 'Copy'), pictures);
      if (typeof putMs !== 'number') throw new Error(String(putMs));
      const plainMs = plainWriteMs(
        join(work, 'Plain'),
        pictures.map((rel) => join(work, 'Copy', rel)),
      );
      const mb = bytes / 1e6;
      // The one picture the second save wrote: the newest.
      const newest = pictures.reduce((a, b) =>
        statSync(join(work, 'Copy', a)).mtimeMs >= statSync(join(work, 'Copy', b)).mtimeMs ? a : b,
      );
      const plainOneMs = plainWriteMs(join(work, 'PlainOne'), [join(work, 'Copy', newest)]);

      // Opening again: from the chooser's answer to ink on the painted sheet.
      // The script is read from its start at every question; the save's answer is used already.
      dialogs.answer([
        { kind: 'save', answer: join(work, 'Copy') },
        { kind: 'open', answer: other },
      ]);
      await session.execute(`
      const stage = () => document.querySelector('.lt-stagecol canvas[role="img"]');
      const cyan = () => {
        const canvas = stage();
        if (!canvas) return 0;
        const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] < 80 && d[i + 1] > 120 && d[i + 2] > 180) n += 1;
        return n;
      };
      window.__benchOpen = { start: null, painted: null, before: cyan() };
      window.addEventListener('keydown', (e) => { if (e.ctrlKey && e.key.toLowerCase() === 'o' && window.__benchOpen.start === null) window.__benchOpen.start = performance.now(); }, true);
      const look = () => {
        const b = window.__benchOpen;
        const canvas = stage();
        if (b.start !== null && canvas && cyan() > b.before + 500) {
          b.painted = performance.now();
          return;
        }
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);`);
      await chord(session, CONTROL, 'o');
      await until(
        'the painted sheet',
        async () => session.execute(`return window.__benchOpen.painted !== null`),
        300_000,
      );
      const openMs = await session.execute(`return window.__benchOpen.painted - window.__benchOpen.start`);
      const before = await session.execute(`return window.__benchOpen.before`);
      if (before > 500) console.log(`note: ${before} cyan pixels on the sheet before the open`);

      const otherPictures = picturesOf(join(work, 'Other')).map((rel) => join(work, 'Other', rel));
      const decodeAllMs = nativeDecodeMs(otherPictures);
      const decodeFirstMs = nativeDecodeMs(otherPictures.filter((file) => file.includes('page-01')));

      console.log(
        `first save (Save As, ${PAGES * LAYERS} layers): ${firstMs.toFixed(0)} ms; plain write+fsync of its pictures ${plainMs.toFixed(0)} ms; ratio ${(firstMs / plainMs).toFixed(2)}`,
      );
      console.log(
        `second save after one stroke: ${secondMs.toFixed(0)} ms; plain write+fsync of the one picture it wrote ${plainOneMs.toFixed(1)} ms; ratio ${(secondMs / plainOneMs).toFixed(1)}`,
      );
      console.log(
        `host-side picture writes: ${pictures.length} files, ${mb.toFixed(1)} MB in ${putMs.toFixed(0)} ms = ${(mb / (putMs / 1000)).toFixed(0)} MB/s; ` +
          `plain write+fsync ${plainMs.toFixed(0)} ms = ${(mb / (plainMs / 1000)).toFixed(0)} MB/s; ratio ${(plainMs / putMs).toFixed(2)}`,
      );
      console.log(
        `open to first painted sheet: ${openMs.toFixed(0)} ms; native one-thread decode of all ${otherPictures.length} layers ${decodeAllMs.toFixed(0)} ms ` +
          `(ratio ${(openMs / decodeAllMs).toFixed(2)}), of the first page's ${LAYERS} ${decodeFirstMs.toFixed(0)} ms (ratio ${(openMs / decodeFirstMs).toFixed(2)})`,
      );
    },
  );
} finally {
  rmSync(home.root, { recursive: true, force: true });
}
