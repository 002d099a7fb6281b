// Time from process start to the first paint of the page, for the program and for a minimal
// WebKitGTK window on a blank custom-scheme page, measured alternately in one run on one
// Xvfb display; prints the medians and their ratio.

import { spawn } from 'node:child_process';
import { rmSync } from 'node:fs';

import { freshHome, kill, startXvfb } from '../tests/e2e/lib/app.mjs';

const [program, baseline] = [process.env.TESSAPLAN_BIN, process.env.MINIMAL_WEBVIEW_BIN];
const RUNS = Number(process.env.BENCH_RUNS || 7);

function timeToFirstPaint(binary, env) {
  return new Promise((done, fail) => {
    const start = process.hrtime.bigint();
    const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    let out = '';
    const timer = setTimeout(() => {
      kill(child, 'SIGKILL');
      fail(new Error(`${binary} painted nothing within 30 s`));
    }, 30_000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (!out.includes('first-paint')) return;
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      clearTimeout(timer);
      child.once('exit', () => done(ms));
      kill(child, 'SIGKILL');
    });
    child.once('error', fail);
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { process: xvfb, display } = await startXvfb();
const home = freshHome();
try {
  const env = { ...process.env, ...home.env, DISPLAY: display, TESSAPLAN_TEST_FIRST_PAINT: '1' };
  const times = { program: [], baseline: [] };
  // One warm-up of each, so that both find the system's caches equally warm.
  await timeToFirstPaint(program, env);
  await timeToFirstPaint(baseline, env);
  for (let i = 0; i < RUNS; i += 1) {
    times.program.push(await timeToFirstPaint(program, env));
    times.baseline.push(await timeToFirstPaint(baseline, env));
  }
  const [p, b] = [median(times.program), median(times.baseline)];
  console.log(`first paint, median of ${RUNS}: program ${p.toFixed(0)} ms, minimal WebKitGTK window ${b.toFixed(0)} ms, ratio ${(p / b).toFixed(2)}`);
} finally {
  kill(xvfb);
  rmSync(home.root, { recursive: true, force: true });
}
