// Saving after one stroke in the real program, as a user meets it: a stroke, an autosave (which
// encodes the stroked layer), then Save. The save needs only that layer, unchanged since the
// autosave encoded it. Printed against a plain write+fsync of the picture the save wrote.
// The frame gaps are also measured with the autosave started once the stroke's own follow-up
// work (the page's thumbnail, the ink of each row) is done, as a timed autosave mostly meets
// it, and over as long a time on the idle page.

import {
  closeSync,
  fsyncSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { until, withApp } from '../tests/e2e/lib/app.mjs';
import { CONTROL, ROW1_PICTURE, chord, editorReady, stroke } from '../tests/e2e/lib/editor.mjs';
import { writeProject } from '../tests/e2e/lib/projectFiles.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 4);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const min = (values) => Math.min(...values);

function newestPicture(dir) {
  let newest = null;
  for (const page of readdirSync(join(dir, 'Pages')))
    for (const name of readdirSync(join(dir, 'Pages', page))) {
      const file = join(dir, 'Pages', page, name);
      if (!newest || statSync(file).mtimeMs > statSync(newest).mtimeMs) newest = file;
    }
  return newest;
}

function plainWriteMs(source, target) {
  const bytes = readFileSync(source);
  const t0 = process.hrtime.bigint();
  const fd = openSync(target, 'w');
  writeSync(fd, bytes);
  fsyncSync(fd);
  closeSync(fd);
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

const work = mkdtempSync(join(tmpdir(), 'tessaplan-bench-save-'));
try {
  const dir = join(work, 'Saved');
  const project = writeProject(dir, 'Saved', [0, 0, 0], { pages: 2, layers: 4 });
  await withApp({ args: [project] }, async ({ session }) => {
    await editorReady(session);
    await until(
      'the opened project',
      async () =>
        (await session.execute(`return document.querySelectorAll('.tp-thumbs .tp-thumb').length`)) === 2,
      300_000,
    );
    await until('the first page sharp', () => session.execute('return window.__tsplPageLive(0)'), 300_000);
    const clean = () => session.execute(`return !document.querySelector('.lt-dirty')`);
    const saves = [];
    const autosaves = [];
    const gaps = [];
    const settledGaps = [];
    const idleGaps = [];
    const plains = [];
    // The longest gap between frames while the autosave runs (or, idle, for `idleMs`) tells how
    // long the page froze.
    const autosaveGap = (idleMs) =>
      session.executeAsync(
        `const [idleMs, done] = arguments;
          const start = performance.now();
          const frames = [start];
          let running = true;
          const look = (now) => { frames.push(now); if (running) requestAnimationFrame(look); };
          requestAnimationFrame(look);
          const end = (result) => {
            running = false;
            frames.push(performance.now());
            const gap = Math.max(...frames.slice(1).map((t, k) => t - frames[k]));
            done(typeof result === 'number' ? { ms: result, gap } : result);
          };
          if (idleMs) setTimeout(() => end(performance.now() - start), idleMs);
          else window.__tsplAutosaveNow().then(() => end(performance.now() - start), (e) => end('failed: ' + e));`,
        idleMs,
      );
    const settle = () => new Promise((resolve) => setTimeout(resolve, 1500));
    for (let i = 0; i < RUNS; i += 1) {
      await stroke(session, ROW1_PICTURE, 20 + 25 * i);
      const autosave = await autosaveGap(0);
      if (typeof autosave !== 'object' || autosave === null) throw new Error(String(autosave));
      autosaves.push(autosave.ms);
      gaps.push(autosave.gap);
      const start = process.hrtime.bigint();
      await chord(session, CONTROL, 's');
      await until('the save', clean, 300_000);
      saves.push(Number(process.hrtime.bigint() - start) / 1e6);
      plains.push(plainWriteMs(newestPicture(dir), join(work, `plain-${i}.png`)));

      await stroke(session, ROW1_PICTURE, 30 + 25 * i);
      await settle();
      const settled = await autosaveGap(0);
      if (typeof settled !== 'object' || settled === null) throw new Error(String(settled));
      settledGaps.push(settled.gap);
      await settle();
      idleGaps.push((await autosaveGap(settled.ms)).gap);
    }
    const [save, plain] = [median(saves), median(plains)];
    console.log(
      `save after a stroke and an autosave, median (min) of ${RUNS}: ${save.toFixed(0)} (${min(saves).toFixed(0)}) ms; ` +
        `plain write+fsync of the picture it wrote ${plain.toFixed(1)} ms; ratio ${(save / plain).toFixed(1)}`,
    );
    console.log(
      `  the autosave before it (encodes the stroked layer): median ${median(autosaves).toFixed(0)} ms; save/autosave ${(save / median(autosaves)).toFixed(2)}`,
    );
    console.log(
      `  longest frame gap during that autosave: median ${median(gaps).toFixed(0)} ms = ${(median(gaps) / (1000 / 60)).toFixed(1)} frames, ` +
        `worst ${Math.max(...gaps).toFixed(0)} ms (runs: ${gaps.map((g) => g.toFixed(0)).join(', ')})`,
    );
    const frames = (values) =>
      `median ${median(values).toFixed(0)} ms = ${(median(values) / (1000 / 60)).toFixed(1)} frames, ` +
      `worst ${Math.max(...values).toFixed(0)} ms (runs: ${values.map((g) => g.toFixed(0)).join(', ')})`;
    console.log(`  longest frame gap, autosave 1.5 s after the stroke: ${frames(settledGaps)}`);
    console.log(`  longest frame gap of the idle page over as long: ${frames(idleGaps)}`);
  });
} finally {
  rmSync(work, { recursive: true, force: true });
}
