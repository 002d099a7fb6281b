// MP4 export of a 100-cut animatic (20 pages, one second per cut at 24 fps, a 100 s WAV) at
// 1920 wide in the real program, against Debian's ffmpeg encoding the same PNG frames and the
// same sound with the same arguments (libx264 veryfast at the same bit rate, AAC 192k), once
// with one thread and once with its default threads. The frames come from the program's own
// PNG sequence export of the same project at the same width, without HUD.

import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { closeJob, openExportDialog, startExport, waitForJob } from '../tests/e2e/lib/animatic.mjs';
import { freshHome, scriptedDialogs, sleep, until, waitForPage, withApp } from '../tests/e2e/lib/app.mjs';
import { toneWav, writeProject } from '../tests/e2e/lib/projectFiles.mjs';

const PAGES = 20;
const CUTS = PAGES * 5;
const FPS = 24;
const CUT_SEC = 1;
const WIDTH = 1920;

/** Runs one export through the dialog; answers the seconds of the whole job and of each phase. */
async function timedExport(session, format, dir, name) {
  await openExportDialog(session);
  const phases = new Map();
  const start = Date.now();
  await startExport(session, { format, dir, name, width: WIDTH, hud: false });
  await waitForJob(session, 'done', 3_600_000, ({ phase }) => {
    if (!phases.has(phase)) phases.set(phase, (Date.now() - start) / 1000);
  });
  const total = (Date.now() - start) / 1000;
  await closeJob(session);
  return { total, phases };
}

function nativeEncode(seq, wav, out, threads) {
  const lines = ['ffconcat version 1.0'];
  for (let i = 1; i <= CUTS; i += 1)
    lines.push(`file 'CUT${String(i).padStart(3, '0')}.png'`, `duration ${CUT_SEC.toFixed(3)}`);
  lines.push(`file 'CUT${String(CUTS).padStart(3, '0')}.png'`);
  writeFileSync(join(seq, 'list.txt'), `${lines.join('\n')}\n`);
  const threadArgs = threads === 1 ? ['-threads', '1', '-filter_threads', '1'] : [];
  const args = [
    '-nostdin',
    '-y',
    '-v',
    'error',
    '-f',
    'concat',
    '-safe',
    '0',
    '-i',
    join(seq, 'list.txt'),
    '-i',
    wav,
    '-vf',
    `scale=trunc(iw/2)*2:trunc(ih/2)*2,fps=${FPS},format=yuv420p`,
    '-c:v',
    'libx264',
    '-preset',
    'veryfast',
    '-pix_fmt',
    'yuv420p',
    '-b:v',
    '20M',
    '-maxrate',
    '20M',
    '-bufsize',
    '40M',
    '-c:a',
    'aac',
    '-b:a',
    '192k',
    '-shortest',
    ...threadArgs,
    out,
  ];
  const t0 = process.hrtime.bigint();
  execFileSync('/usr/bin/ffmpeg', args);
  return Number(process.hrtime.bigint() - t0) / 1e9;
}

const home = freshHome();
const work = join(home.root, 'work');
try {
  const file = writeProject(join(work, 'Animatic'), 'Animatic', [0, 0, 0], {
    pages: PAGES,
    layers: 2,
    cuts: true,
    cutFrames: FPS * CUT_SEC,
    sound: 'tone.wav',
  });
  // The sound lasts as long as the animatic.
  writeFileSync(join(work, 'Animatic', 'Audio', 'tone.wav'), toneWav(CUTS * CUT_SEC));
  const out = join(work, 'out');
  mkdirSync(out, { recursive: true });
  const dialogs = scriptedDialogs(home.root);
  let mp4;
  let png;
  await withApp(
    { home, args: [file], extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } },
    async ({ session }) => {
      await waitForPage(session);
      await until(
        'the opened project',
        async () =>
          session.execute(`return (document.querySelector('.lt-projname') || {}).textContent === 'Animatic'`),
        120_000,
      );
      await sleep(2000);
      png = await timedExport(session, 'png', out, 'frames');
      mp4 = await timedExport(session, 'mp4', out, 'animatic');
    },
  );
  const seq = join(out, 'frames');
  // The program mixes to 48 kHz stereo; the native encoder gets the same stereo sound.
  const wav = join(work, 'stereo.wav');
  execFileSync('/usr/bin/ffmpeg', [
    '-nostdin',
    '-y',
    '-v',
    'error',
    '-i',
    join(work, 'Animatic', 'Audio', 'tone.wav'),
    '-ac',
    '2',
    '-ar',
    '48000',
    wav,
  ]);
  const single = nativeEncode(seq, wav, join(out, 'native-1.mp4'), 1);
  const many = nativeEncode(seq, wav, join(out, 'native-n.mp4'), 0);
  const encodeStart = mp4.phases.get('Encoding');
  const encodeEnd = mp4.phases.get('Saving file') ?? mp4.total;
  const encode = encodeEnd - encodeStart;
  const frames = readdirSync(seq).filter((n) => n.endsWith('.png')).length;
  console.log(
    `animatic MP4: ${CUTS} cuts, ${CUTS * CUT_SEC} s at ${FPS} fps, ${WIDTH} wide, ${frames} PNG frames, one 48 kHz WAV`,
  );
  console.log(
    `  program export total ${mp4.total.toFixed(1)} s (pictures and frames ${encodeStart.toFixed(1)} s, encoding ${encode.toFixed(1)} s), file ${(statSync(join(out, 'animatic.mp4')).size / 1048576).toFixed(1)} MB`,
  );
  console.log(`  program PNG sequence of the same frames ${png.total.toFixed(1)} s`);
  console.log(
    `  native ffmpeg, same frames and arguments: 1 thread ${single.toFixed(1)} s, default threads ${many.toFixed(1)} s`,
  );
  console.log(
    `  ratio encoding / native 1 thread ${(encode / single).toFixed(2)}x (target <= 4x), / native default ${(encode / many).toFixed(2)}x`,
  );
  console.log(`  ratio whole export / native 1 thread ${(mp4.total / single).toFixed(2)}x`);
} finally {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(home.root, { recursive: true, force: true });
}
