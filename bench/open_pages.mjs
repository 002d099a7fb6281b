// Opening a project of 20 pages x 4 inked layers at K=8 in the real program, several times
// (two projects opened in turn, each with its own ink colour): the time from Ctrl+O to the first
// painted sheet (its ink on the stage), to every page in (the page-loading sign gone), and the
// longest gap between frames while the other pages load. The baselines are one-thread native
// libpng decodes, in this run, of the first page's 4 pictures and of all 80. The pictures are
// palette PNGs, or with BENCH_PICTURES=saved RGBA PNGs as the program saves them.

import { readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { freshHome, scriptedDialogs, sleep, until, waitForPage, withApp } from '../tests/e2e/lib/app.mjs';
import { CONTROL, chord } from '../tests/e2e/lib/editor.mjs';
import { writeProject } from '../tests/e2e/lib/projectFiles.mjs';
import { FRAME_MS, max, median, min, nativeDecodeMs } from './lib/figures.mjs';
import { benchPictures } from './lib/savedPages.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 6);
const PAGES = 20;
const LAYERS = 4;

// Watches the stage from Ctrl+O: the first frame showing the opened project's ink, then the
// frames until the loading sign is gone.
const WATCH = `const [ink] = arguments;
  const near = (d, i) => Math.abs(d[i] - ink[0]) < 60 && Math.abs(d[i + 1] - ink[1]) < 60 && Math.abs(d[i + 2] - ink[2]) < 60 && d[i + 3] > 200;
  const inked = () => {
    const canvas = document.querySelector('.lt-stagecol canvas[role="img"]');
    if (!canvas) return 0;
    const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (near(d, i)) n += 1;
    return n;
  };
  const b = { start: null, painted: null, loaded: null, frames: [], before: inked() };
  window.__benchOpen = b;
  window.addEventListener('keydown', (e) => { if (e.ctrlKey && e.key.toLowerCase() === 'o' && b.start === null) b.start = performance.now(); }, true);
  const loading = (now) => {
    b.frames.push(now);
    if (!document.querySelector('.lt-pages-loading')) {
      b.loaded = now;
      return;
    }
    requestAnimationFrame(loading);
  };
  const look = (now) => {
    if (b.start !== null && inked() > b.before + 500) {
      b.painted = now;
      requestAnimationFrame(loading);
      return;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);`;

const home = freshHome();
try {
  const inks = [
    [0, 190, 255],
    [255, 0, 200],
  ];
  const made = [];
  for (const ink of inks) made.push(await benchPictures(ink, { pages: PAGES, layers: LAYERS }));
  const projects = inks.map((ink, i) =>
    // Every row has its cut, so the ink pass changes nothing and no open asks about changes.
    writeProject(join(home.root, 'work', `Open${i}`), `Open${i}`, ink, {
      pages: PAGES,
      layers: LAYERS,
      cuts: true,
      picture: made[i].picture,
    }),
  );
  const pictures = (manifest, page) => {
    const dir = join(manifest, '..', 'Pages');
    return readdirSync(dir)
      .filter((name) => page === undefined || name === page)
      .flatMap((name) => readdirSync(join(dir, name)).map((file) => join(dir, name, file)));
  };
  const dialogs = scriptedDialogs(home.root);
  const shown = (session) =>
    session.execute(`const el = document.querySelector('.lt-projname'); return el ? el.textContent : '';`);
  // Started on the second project, so that the first open shows the first one's ink.
  const options = { home, args: [projects[1]], extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } };
  await withApp(options, async ({ session }) => {
    await waitForPage(session);
    await until('the project at start', async () => (await shown(session)) === 'Open1', 120_000);
    await until(
      'its pages in',
      () => session.execute(`return !document.querySelector('.lt-pages-loading')`),
      300_000,
    );
    await sleep(2000);
    const runs = [];
    const firstBase = [];
    const allBase = [];
    const answers = [];
    for (let i = 0; i <= RUNS; i += 1) {
      const which = i % 2;
      // The script counts the answers used from its start.
      answers.push({ kind: 'open', answer: projects[which] });
      dialogs.answer(answers);
      await session.execute(WATCH, inks[which]);
      await chord(session, CONTROL, 'o');
      await until(
        'every page in',
        () => session.execute('return window.__benchOpen.loaded !== null'),
        300_000,
      );
      const b = await session.execute('return window.__benchOpen');
      // Pages strip and ink pass settle before the next open.
      await sleep(1500);
      if (i === 0) continue;
      const gaps = b.frames.slice(1).map((t, k) => t - b.frames[k]);
      runs.push({
        painted: b.painted - b.start,
        loaded: b.loaded - b.start,
        gap: gaps.length ? max(gaps) : 0,
        over: gaps.filter((g) => g > 50).length,
        // The frame that first shows the project's ink, rendered, to the one after it.
        next: b.frames.length > 0 ? b.frames[0] - b.painted : 0,
      });
      firstBase.push(nativeDecodeMs(pictures(projects[which], 'page-01')));
      if (i <= 2) allBase.push(nativeDecodeMs(pictures(projects[which])));
    }
    // The idle page's own longest frame gap over a few seconds, on this machine at this load.
    const idle = await session.executeAsync(`const done = arguments[0];
      const frames = [];
      const end = performance.now() + 5000;
      const tick = (now) => (frames.push(now), now < end ? requestAnimationFrame(tick) : done(frames));
      requestAnimationFrame(tick);`);
    const idleGap = max(idle.slice(1).map((t, k) => t - idle[k]));
    const [painted, loaded, gap, over, next] = ['painted', 'loaded', 'gap', 'over', 'next'].map((k) =>
      runs.map((r) => r[k]),
    );
    const first = median(firstBase);
    const all = median(allBase);
    console.log(
      `opening ${PAGES} x ${LAYERS} layers at K=8 (${made[0].label}), median (min) of ${runs.length}: first painted sheet ${median(painted).toFixed(0)} (${min(painted).toFixed(0)}) ms, ` +
        `every page in ${median(loaded).toFixed(0)} (${min(loaded).toFixed(0)}) ms; native one-thread decode of the first page's ${LAYERS} pictures ${first.toFixed(0)} ms, of all ${PAGES * LAYERS} ${all.toFixed(0)} ms`,
    );
    console.log(
      `  first painted sheet / first page's native decode: ${(median(painted) / first).toFixed(2)} (min ${(min(painted) / first).toFixed(2)}); ` +
        `every page in / native decode of all: ${(median(loaded) / all).toFixed(2)} (min ${(min(loaded) / all).toFixed(2)})`,
    );
    console.log(
      `  longest frame gap while the other pages load: median ${median(gap).toFixed(0)} ms = ${(median(gap) / FRAME_MS).toFixed(1)} frames, ` +
        `worst ${max(gap).toFixed(0)} ms (runs: ${gap.map((g) => g.toFixed(0)).join(', ')}); the idle page's own longest gap ${idleGap.toFixed(0)} ms`,
    );
    console.log(`  frame gaps over 50 ms while the other pages load, per opening: ${over.join(', ')}`);
    console.log(
      `  from the first frame showing the project to the next: median ${median(next).toFixed(0)} ms, worst ${max(next).toFixed(0)} ms (runs: ${next.map((g) => g.toFixed(0)).join(', ')})`,
    );
  });
} finally {
  rmSync(home.root, { recursive: true, force: true });
}
