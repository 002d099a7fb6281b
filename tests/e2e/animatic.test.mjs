// The animatic in the real program: three cuts drawn and timed in the shot list, a WAV
// imported, then Export > MP4… gives an MP4 and a PNG sequence through the export dialog, each
// judged by Debian's ffprobe and ffmpeg; a cancelled encoding leaves no file behind and the
// next export still works.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { closeJob, jobState, openExportDialog, startExport, waitForJob } from './lib/animatic.mjs';
import { freshHome, sleep, until } from './lib/app.mjs';
import { ROW1_PICTURE, ROW3_PICTURE, chord, pointerPath, stagePoint, withEditor } from './lib/editor.mjs';
import { toneWav } from './lib/projectFiles.mjs';

const FPS = 30;
// Frames of the three cuts, and where each starts in seconds.
const DURATIONS = [30, 15, 45];
const STARTS = [0, 1, 1.5];
const TOTAL = 3;
const ROW2_PICTURE = { x: ROW1_PICTURE.x, y: (ROW1_PICTURE.y + ROW3_PICTURE.y) / 2 };

/** A stroke across a row's picture cell; `shape` tells the three cuts' pictures apart. */
async function strokeRow(session, row, shape) {
  const c = await stagePoint(session, row);
  const points = {
    left: [-60, -50, -40, -30].map((dx, i) => ({ x: c.x + dx, y: c.y - 15 + i * 10 })),
    middle: [-20, -7, 7, 20].map((dx) => ({ x: c.x + dx, y: c.y })),
    right: [30, 40, 50, 60].map((dx, i) => ({ x: c.x + dx, y: c.y + 15 - i * 10 })),
  }[shape];
  await pointerPath(session, points);
}

const cutCount = (session) => session.execute(`return document.querySelectorAll('.sl-cutno').length`);

/** Chooses a file in a file input as the user's file chooser does. */
async function chooseFile(session, selector, file) {
  const found = await session.command('POST', '/element', { using: 'css selector', value: selector });
  await session.command('POST', `/element/${Object.values(found)[0]}/value`, { text: file });
}

/** Enters a text into a shot-list field and commits it with Enter, as the user does. */
function typeInto(session, selector, index, text) {
  return session.execute(
    `const el = document.querySelectorAll(arguments[0])[arguments[1]];
     el.focus();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, arguments[2]);
     el.dispatchEvent(new Event('input', { bubbles: true }));
     el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
    selector,
    index,
    text,
  );
}

function probe(file) {
  return JSON.parse(
    execFileSync(
      '/usr/bin/ffprobe',
      ['-v', 'error', '-print_format', 'json', '-show_streams', '-show_format', file],
      { encoding: 'utf8' },
    ),
  );
}

/** A picture as 160 × 90 grey pixels, decoded by Debian's ffmpeg; `sec` picks a video frame. */
function grey(file, sec) {
  const seek = sec === undefined ? [] : ['-ss', String(sec)];
  return execFileSync(
    '/usr/bin/ffmpeg',
    [
      '-v',
      'error',
      ...seek,
      '-i',
      file,
      '-frames:v',
      '1',
      '-vf',
      'scale=160:90',
      '-f',
      'rawvideo',
      '-pix_fmt',
      'gray',
      '-',
    ],
    { maxBuffer: 1 << 24 },
  );
}

function meanDifference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i += 1) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}

test('an animatic of three timed cuts with sound exports as MP4 and as a PNG sequence', async () => {
  const home = freshHome();
  const out = join(home.root, 'out');
  mkdirSync(out);
  const wav = join(home.root, 'tone.wav');
  writeFileSync(wav, toneWav(5));
  await withEditor(
    async ({ session, screenshot }) => {
      await sleep(500);
      await strokeRow(session, ROW1_PICTURE, 'left');
      await strokeRow(session, ROW2_PICTURE, 'middle');
      await strokeRow(session, ROW3_PICTURE, 'right');

      await chooseFile(session, 'input[data-role="audio-files"]', wav);
      // A sound import shows the timeline.
      await until('the timeline', () => session.execute(`return !!document.querySelector('.lt-timeline')`));

      await chord(session, '\uE008', '2');
      await until('three cuts in the shot list', async () => (await cutCount(session)) === 3);
      for (const [i, frames] of DURATIONS.entries()) {
        await typeInto(session, '.sl-dur', i, `${frames}f`);
        await sleep(200);
      }
      await until(
        'the durations',
        async () =>
          (await session.execute(
            `return [...document.querySelectorAll('.sl-dur')].map((e) => e.value).join(' ')`,
          )) === DURATIONS.join(' '),
      );

      await openExportDialog(session);
      // A project never saved starts in the user's Videos folder.
      await until(
        'the Videos folder as destination',
        async () =>
          (await session.execute(
            `return document.querySelector('.animatic-window input[aria-label="Destination"]').value`,
          )) === join(home.env.HOME, 'Videos'),
      );
      await until('the sound box for one track', () =>
        session.execute(
          `return [...document.querySelectorAll('.animatic-check')].some((l) => l.textContent === 'Include audio (1 tracks)')`,
        ),
      );
      await screenshot('animatic-dialog');
      await startExport(session, { format: 'mp4', dir: out, name: 'clip', width: 1280, hud: false });
      await waitForJob(session, 'done');
      await screenshot('animatic-mp4-done');
      await closeJob(session);

      const mp4 = join(out, 'clip.mp4');
      const info = probe(mp4);
      const video = info.streams.find((s) => s.codec_type === 'video');
      const audio = info.streams.find((s) => s.codec_type === 'audio');
      assert.deepEqual(
        [video.codec_name, video.pix_fmt, video.width, video.height, video.r_frame_rate],
        ['h264', 'yuv420p', 1280, 720, `${FPS}/1`],
      );
      assert.deepEqual([audio.codec_name, audio.sample_rate, audio.channels], ['aac', '48000', 2]);
      assert.ok(
        Math.abs(Number(info.format.duration) - TOTAL) <= 1 / FPS + 1e-3,
        `duration ${info.format.duration}`,
      );

      await openExportDialog(session);
      await startExport(session, { format: 'png', dir: out, name: 'seq', width: 1280, hud: false });
      await waitForJob(session, 'done');
      await closeJob(session);
      const seq = join(out, 'seq');
      assert.deepEqual(readdirSync(seq).sort(), ['CUT001.png', 'CUT002.png', 'CUT003.png']);

      // The frame at each cut's start shows that cut's picture: its own PNG is the nearest.
      const pictures = ['CUT001.png', 'CUT002.png', 'CUT003.png'].map((name) => grey(join(seq, name)));
      for (const [i, start] of STARTS.entries()) {
        const frame = grey(mp4, start + 0.5 / FPS);
        const differences = pictures.map((picture) => meanDifference(frame, picture));
        assert.equal(
          differences.indexOf(Math.min(...differences)),
          i,
          `cut ${i + 1}: ${differences.map((d) => d.toFixed(2))}`,
        );
        assert.ok(differences[i] < 4, `cut ${i + 1} differs by ${differences[i]}`);
      }

      // A long encoding cancelled while it runs leaves no file; the next export works again.
      await chord(session, '\uE008', '2');
      await typeInto(session, '.sl-dur', 2, '18000f');
      await openExportDialog(session);
      await startExport(session, { format: 'mp4', dir: out, name: 'long', width: 1280, hud: false });
      await until('the encoding', async () => (await jobState(session))?.phase === 'Encoding', 300_000);
      await session.execute(
        `[...document.querySelectorAll('.job-foot button')].find((b) => b.textContent === 'Cancel').click()`,
      );
      await waitForJob(session, 'cancelled', 60_000);
      await screenshot('animatic-cancelled');
      await closeJob(session);
      assert.equal(existsSync(join(out, 'long.mp4')), false);

      await typeInto(session, '.sl-dur', 2, '45f');
      await openExportDialog(session);
      await startExport(session, { format: 'mp4', dir: out, name: 'again', width: 1280, hud: true });
      await waitForJob(session, 'done');
      const log = await session.execute(`return document.querySelector('.job-log').textContent`);
      assert.match(log, /Loading video encoder/);
      await closeJob(session);
      assert.ok(Math.abs(Number(probe(join(out, 'again.mp4')).format.duration) - TOTAL) <= 1 / FPS + 1e-3);
    },
    { home },
  );
});
