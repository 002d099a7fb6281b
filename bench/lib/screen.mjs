// The screen of an Xvfb display started with `fbdir` (startXvfb({fbdir})): its pixels as the
// X server keeps them in the file "Xvfb_screen0" (XWD format), sampled, and compared.

import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { freshHome, kill, sleep, startXvfb } from '../../tests/e2e/lib/app.mjs';

// Every STEP-th pixel of every STEP-th row is sampled.
const STEP = 4;
// Bounds for a loaded machine, not measures of speed.
const SHOWN_LIMIT_MS = 180_000;
const SETTLED_MS = 3_000;
// Two screens are the same when all but this share of their sampled pixels agree.
const SAME = 0.995;

/** Samples of the screen's pixels as RGB bytes. */
export function screen(file) {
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
      // Each pixel is stored as blue, green, red and a spare byte.
      samples.push(data[at + 2], data[at + 1], data[at]);
    }
  return Uint8Array.from(samples);
}

/** The share of sampled pixels that agree (each channel within 8) between two screens. */
export function sameShare(a, b) {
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

/** The share of sampled pixels for which `test(r, g, b)` holds. */
function share(samples, test) {
  let count = 0;
  for (let i = 0; i < samples.length; i += 3)
    if (test(samples[i], samples[i + 1], samples[i + 2])) count += 1;
  return count / (samples.length / 3);
}

/**
 * What each window must show before its screen counts as settled: the program its sheet's
 * white paper (a fifth of the screen at the fitted view), the minimal window its coloured
 * page. A window still plain grey, or with its chrome but no sheet yet, never is.
 */
export const SHOWS = {
  program: (samples) => share(samples, (r, g, b) => r >= 240 && g >= 240 && b >= 240) >= 0.05,
  baseline: (samples) =>
    share(
      samples,
      (r, g, b) => Math.abs(r - 0x3c) <= 8 && Math.abs(g - 0x6e) <= 8 && Math.abs(b - 0x9f) <= 8,
    ) >= 0.3,
};

/**
 * Starts `binary` (which prints "first-paint" at the engine's first draw) and watches the
 * screen in `file`. Without `reference`, waits until the screen has not changed for
 * SETTLED_MS while `shows(screen)` holds (what the window must show by then) and answers that screen, and with `onSettled` also what `onSettled(child)`
 * answers then, as {screen, settled}; with `reference`, answers the times at which the
 * engine reported its first draw and the screen first matched it. `args` go on the command
 * line. The program is ended before the answer.
 */
export function watchStart(binary, env, file, { reference, onSettled, shows = () => true, args = [] } = {}) {
  return new Promise((done, fail) => {
    const start = process.hrtime.bigint();
    const elapsed = () => Number(process.hrtime.bigint() - start) / 1e6;
    const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    let out = '';
    let engineMs = null;
    let finished = false;
    const finish = (error, value) => {
      if (finished) return;
      finished = true;
      const settle = () => (error ? fail(error) : done(value));
      // A child that has already ended gets no signal and sends no second exit.
      if (child.exitCode !== null || child.signalCode !== null) return settle();
      child.once('exit', settle);
      kill(child, 'SIGKILL');
    };
    child.once('exit', (code, signal) =>
      finish(new Error(`${binary} ended before its window settled (${signal ?? `status ${code}`})`)),
    );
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
        } else if (engineMs !== null && t - since >= SETTLED_MS && shows(now)) {
          return finish(null, onSettled ? { screen: now, settled: await onSettled(child) } : now);
        }
        await sleep(5);
      }
    };
    look().catch((error) => finish(error));
  });
}

/**
 * Runs `body({file, env})` with an Xvfb display whose screen is the file `file`, and the
 * environment to start the program (test hooks: the first-draw mark, no Hub, no update check)
 * or the minimal window there with a fresh home; removes all of it afterwards.
 */
export async function withScreen(body) {
  const fbdir = mkdtempSync(join(tmpdir(), 'tessaplan-screen-'));
  const { process: xvfb, display } = await startXvfb({ fbdir });
  const home = freshHome();
  try {
    const env = {
      ...process.env,
      ...home.env,
      DISPLAY: display,
      TESSAPLAN_TEST_FIRST_PAINT: '1',
      TESSAPLAN_TEST_SKIP_HUB: '1',
      TESSAPLAN_UPDATE_ORIGIN: 'http://127.0.0.1:9',
    };
    return await body({ file: join(fbdir, 'Xvfb_screen0'), env });
  } finally {
    kill(xvfb);
    rmSync(home.root, { recursive: true, force: true });
    rmSync(fbdir, { recursive: true, force: true });
  }
}
