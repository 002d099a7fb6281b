// Switching to a page with four inked layers at K=8 in the real program, to a page that is
// not live (two pages are kept live, so every switch of the cycle wakes one and stores
// another): the time until the new page is on the stage (from its mips), until it is sharp
// (every layer has its full-size canvas), and the longest gap between frames meanwhile.
// The baseline is a one-thread native libpng decode of the same four pictures in this run.
// The pictures are palette PNGs, or with BENCH_PICTURES=saved RGBA PNGs as the program saves them.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { sleep, until, withApp } from '../tests/e2e/lib/app.mjs';
import { editorReady, pageShown } from '../tests/e2e/lib/editor.mjs';
import { writeProject } from '../tests/e2e/lib/projectFiles.mjs';
import { FRAME_MS, max, median, min } from './lib/figures.mjs';
import { benchPictures } from './lib/savedPages.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 6);
// A pause before every switch, e.g. past the 20 s after which idle picture workers end.
const PAUSE_MS = Number(process.env.BENCH_PAUSE_MS || 0);
const PAGES = 4;
const LAYERS = 4;
const decoder = join(process.env.MINIMAL_WEBVIEW_BIN, '..', 'bench_png_decode');

// Clicks page `index` in the strip and records, frame by frame, until the page is sharp.
const SWITCH = `const [index] = arguments;
  const record = { start: performance.now(), frames: [], shown: null, sharp: null };
  window.__benchSwitch = record;
  const thumb = () => document.querySelectorAll('.tp-thumbs .tp-thumb')[index];
  const look = (now) => {
    record.frames.push(now);
    if (record.shown === null && thumb().classList.contains('active')) record.shown = now;
    if (window.__tsplPageLive(index)) {
      record.sharp = now;
      return;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
  thumb().click();`;

const work = mkdtempSync(join(tmpdir(), 'tessaplan-bench-switch-'));
try {
  const dir = join(work, 'Switch');
  const { label, picture } = await benchPictures();
  const project = writeProject(dir, 'Switch', [0, 0, 0], { pages: PAGES, layers: LAYERS, picture });
  const pictures = (page) => {
    const folder = join(dir, 'Pages', `page-${String(page + 1).padStart(2, '0')}`);
    return readdirSync(folder).map((name) => join(folder, name));
  };
  const native = () => {
    const out = execFileSync(decoder, ['3', ...pictures(0)], { encoding: 'utf8' });
    return Number(/median ([\d.]+)/.exec(out)[1]);
  };

  await withApp({ args: [project] }, async ({ session }) => {
    await editorReady(session);
    // Opening reads every page; the first page's layers wake once it is shown.
    await until(
      'the opened project',
      async () =>
        (await session.execute(`return document.querySelectorAll('.tp-thumbs .tp-thumb').length`)) === PAGES,
      300_000,
    );
    await until(
      'the first page sharp',
      () => session.execute('return !!window.__tsplPageLive && window.__tsplPageLive(0)'),
      300_000,
    );
    const switches = [];
    const baselines = [native()];
    // Page 2 first, so that two pages are live; then every switch wakes a page that is not.
    for (let i = 0; i <= RUNS; i += 1) {
      const index = (i + 1) % PAGES;
      if (PAUSE_MS > 0) await sleep(PAUSE_MS);
      await session.execute(SWITCH, index);
      await until(
        'the page sharp',
        () => session.execute('return window.__benchSwitch.sharp !== null'),
        300_000,
      );
      const r = await session.execute('return window.__benchSwitch');
      await pageShown(session, index);
      if (i === 0) continue;
      const gaps = r.frames.slice(1).map((t, k) => t - r.frames[k]);
      // The first frame after the click counts as a gap from the click itself.
      gaps.push(r.frames[0] - r.start);
      switches.push({
        shown: r.shown - r.start,
        sharp: r.sharp - r.start,
        gap: max(gaps),
        frames: r.frames.length,
      });
      baselines.push(native());
    }
    const [shown, sharp, gap] = ['shown', 'sharp', 'gap'].map((k) => switches.map((s) => s[k]));
    const base = median(baselines);
    console.log(
      `page switch, ${LAYERS} inked layers at K=8 (${label})${PAUSE_MS ? `, ${PAUSE_MS / 1000} s after the last` : ''}, median (min) of ${switches.length}: on the stage ${median(shown).toFixed(0)} (${min(shown).toFixed(0)}) ms, ` +
        `sharp ${median(sharp).toFixed(0)} (${min(sharp).toFixed(0)}) ms; native one-thread decode of the 4 pictures ${base.toFixed(0)} ms; ` +
        `ratio sharp/native ${(median(sharp) / base).toFixed(2)} (min ${(min(sharp) / base).toFixed(2)})`,
    );
    console.log(
      `  longest frame gap during the switch: median ${median(gap).toFixed(0)} ms = ${(median(gap) / FRAME_MS).toFixed(1)} frames, ` +
        `worst ${max(gap).toFixed(0)} ms (runs: ${gap.map((g) => g.toFixed(0)).join(', ')})`,
    );
  });
} finally {
  rmSync(work, { recursive: true, force: true });
}
