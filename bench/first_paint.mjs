// Time from process start until the window shows what it settles on (for the program: the
// editor with its sheet), for the program and for a minimal WebKitGTK window on a coloured
// custom-scheme page, measured alternately in one run on one Xvfb display. The screen's own
// pixels decide (Xvfb keeps them in a file), not the engine's first draw, which for the
// program comes while the window is still plain grey; that moment is printed beside it.

import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { freshHome, kill, sleep, startXvfb } from '../tests/e2e/lib/app.mjs';

const [program, baseline] = [process.env.TESSAPLAN_BIN, process.env.MINIMAL_WEBVIEW_BIN];
const RUNS = Number(process.env.BENCH_RUNS || 5);
// Bounds for a loaded machine, not measures of speed.
const SHOWN_LIMIT_MS = 180_000;
const SETTLED_MS = 3_000;
// Two screens are the same when all but this share of their sampled pixels agree.
const SAME = 0.995;
const STEP = 4;

/** Samples of the screen's pixels (every STEP-th pixel of every STEP-th row) as RGB bytes. */
function screen(file) {
  const data = readFileSync(file);
  const field = (i) => data.readUInt32BE(i * 4);
  const [headerSize, width, height, bitsPerPixel, bytesPerLine, ncolors] = [
    field(0),
    field(4),
    field(5),
    field(11),
    field(12),
    field(19),
  ];
  if (bitsPerPixel !== 32) throw new Error(`the screen file has ${bitsPerPixel} bits a pixel`);
  const start = headerSize + ncolors * 12;
  const samples = [];
  for (let y = 0; y < height; y += STEP)
    for (let x = 0; x < width; x += STEP) {
      const at = start + y * bytesPerLine + x * 4;
      samples.push(data[at], data[at + 1], data[at + 2]);
    }
  return Uint8Array.from(samples);
}

function sameShare(a, b) {
  let same = 0;
  for (let i = 0; i < a.length; i += 3)
    if (
      Math.abs(a[i] - b[i]) <= 8 &&
      Math.abs(a[i + 1] - b[i + 1]) <= 8 &&
      Math.abs(a[i + 2] - b[i + 2]) <= 8
    )
      same += 1;
  return same / (a.length / 3);
}

/**
 * Starts `binary` and watches the screen. Without `reference`, waits until the screen has
 * not changed for SETTLED_MS and answers that screen; with it, answers the times at which
 * the engine reported its first draw and the screen first matched `reference`.
 */
function run(binary, env, file, reference) {
  return new Promise((done, fail) => {
    const start = process.hrtime.bigint();
    const elapsed = () => Number(process.hrtime.bigint() - start) / 1e6;
    const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    let out = '';
    let engineMs = null;
    let finished = false;
    const finish = (error, value) => {
      if (finished) return;
      finished = true;
      child.once('exit', () => (error ? fail(error) : done(value)));
      kill(child, 'SIGKILL');
    };
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (engineMs === null && out.includes('first-paint')) engineMs = elapsed();
    });
    child.once('error', (error) => {
      finished = true;
      fail(error);
    });
    let candidate = null;
    let since = 0;
    const look = async () => {
      while (!finished) {
        if (elapsed() > SHOWN_LIMIT_MS)
          return finish(new Error(`${binary} showed no settled window within ${SHOWN_LIMIT_MS / 1000} s`));
        const now = screen(file);
        const t = elapsed();
        if (reference) {
          if (engineMs !== null && sameShare(now, reference) >= SAME)
            return finish(null, { engineMs, shownMs: t });
        } else if (candidate === null || sameShare(now, candidate) < 0.999) {
          [candidate, since] = [now, t];
        } else if (engineMs !== null && t - since >= SETTLED_MS) {
          return finish(null, now);
        }
        await sleep(5);
      }
    };
    look().catch((error) => finish(error));
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const min = (values) => Math.min(...values);

const fbdir = mkdtempSync(join(tmpdir(), 'tessaplan-screen-'));
const { process: xvfb, display } = await startXvfb({ fbdir });
const home = freshHome();
try {
  const file = join(fbdir, 'Xvfb_screen0');
  const env = {
    ...process.env,
    ...home.env,
    DISPLAY: display,
    TESSAPLAN_TEST_FIRST_PAINT: '1',
    TESSAPLAN_TEST_SKIP_HUB: '1',
    TESSAPLAN_UPDATE_ORIGIN: 'http://127.0.0.1:9',
  };
  // One warm-up of each finds what its window settles on, and warms the system's caches for both.
  const references = { program: await run(program, env, file), baseline: await run(baseline, env, file) };
  const times = { program: [], baseline: [] };
  for (let i = 0; i < RUNS; i += 1) {
    for (const which of ['program', 'baseline'])
      times[which].push(await run(which === 'program' ? program : baseline, env, file, references[which]));
  }
  const shown = (which) => times[which].map((t) => t.shownMs);
  const engine = (which) => times[which].map((t) => t.engineMs);
  const [p, b] = [median(shown('program')), median(shown('baseline'))];
  console.log(
    `window on screen, median (min) of ${RUNS}: program with its sheet ${p.toFixed(0)} (${min(shown('program')).toFixed(0)}) ms, ` +
      `minimal WebKitGTK window ${b.toFixed(0)} (${min(shown('baseline')).toFixed(0)}) ms, ratio ${(p / b).toFixed(2)}`,
  );
  const [pe, be] = [median(engine('program')), median(engine('baseline'))];
  console.log(
    `  (engine's first draw: program ${pe.toFixed(0)} ms, minimal window ${be.toFixed(0)} ms, ratio ${(pe / be).toFixed(2)})`,
  );
} finally {
  kill(xvfb);
  rmSync(home.root, { recursive: true, force: true });
  rmSync(fbdir, { recursive: true, force: true });
}
