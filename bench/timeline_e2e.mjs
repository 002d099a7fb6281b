// The timeline and its sound in the real program, with a real sound server:
// - script time per animation frame while playing a 60-minute track, at zoom 1 and fully zoomed
//   out, as a share of a 16.7 ms frame (the frame's callbacks and the renders they cause);
// - decoding a 10-minute stereo 48 kHz WAV and MP3 in the page (the engine's decoder), against
//   ffmpeg decoding the same file to raw PCM in the same run;
// - memory the web process adds per minute of sound loaded.

import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { freshHome, sleep, until, withApp } from '../tests/e2e/lib/app.mjs';
import { SHIFT, chord, editorReady, pointerPath } from '../tests/e2e/lib/editor.mjs';
import { startSoundServer } from '../tests/e2e/lib/sound.mjs';
import { treeMemory } from './lib/processes.mjs';

const FRAME_MS = 1000 / 60;
const work = mkdtempSync(join(tmpdir(), 'tessaplan-bench-timeline-'));
const audioDir = join(work, 'Project', 'Audio');
mkdirSync(audioDir, { recursive: true });

function ffmpeg(args) {
  const run = spawnSync(
    '/usr/bin/ffmpeg',
    ['-nostdin', '-hide_banner', '-loglevel', 'error', '-y', ...args],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  if (run.status !== 0) throw new Error(`ffmpeg ${args.join(' ')}: ${run.stderr}`);
}

function encode(name, seconds, channels, codec) {
  const file = join(audioDir, name);
  // A 440 Hz sine with a slow tremolo, so the waveform has something to draw.
  ffmpeg([
    '-f',
    'lavfi',
    '-i',
    `sine=frequency=440:sample_rate=48000:duration=${seconds}`,
    '-af',
    'tremolo=f=0.5:d=0.8',
    '-ac',
    String(channels),
    ...codec,
    file,
  ]);
  return file;
}

/** Milliseconds ffmpeg takes to decode a file to raw 32-bit float PCM, best of three. */
function nativeDecodeMs(file) {
  let best = Infinity;
  for (let i = 0; i < 3; i += 1) {
    const start = process.hrtime.bigint();
    ffmpeg(['-i', file, '-f', 'f32le', '-ar', '48000', '/dev/null']);
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return best;
}

// The resident memory of the web processes started by the program.
function webProcessRssKb(programPid) {
  // The kernel keeps 15 characters of a process's name.
  return treeMemory(programPid)
    .filter((p) => p.name === 'WebKitWebProces')
    .reduce((sum, p) => sum + p.rss, 0);
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const share = (ms) => (ms / FRAME_MS).toFixed(3);

// Loads a project file's bytes into the page under a name.
const loadBytes = (session, name) =>
  session.executeAsync(
    `const [dir, name, done] = arguments;
     window.__benchBytes ??= {};
     window.__TESSAPLAN_IPC__.invoke('read_project_file', { dir, relPath: 'Audio/' + name }).then(
       (bytes) => { window.__benchBytes[name] = bytes; done(bytes.byteLength); }, (e) => done(String(e)));`,
    join(work, 'Project'),
    name,
  );

// Decodes the loaded bytes as the engine does; best of three in ms.
const pageDecodeMs = (session, name) =>
  session.executeAsync(
    `const [name, done] = arguments;
     (async () => {
       let best = Infinity;
       for (let i = 0; i < 3; i += 1) {
         const copy = window.__benchBytes[name].slice().buffer;
         const start = performance.now();
         await new OfflineAudioContext(1, 1, 48000).decodeAudioData(copy);
         best = Math.min(best, performance.now() - start);
       }
       return best;
     })().then(done, (e) => done(String(e)));`,
    name,
  );

// Drops the loaded bytes on the timeline as a file, then forgets them.
const dropLoaded = (session, name) =>
  session.execute(
    `const [name] = arguments;
     const dt = new DataTransfer();
     dt.items.add(new File([window.__benchBytes[name]], name, { type: '' }));
     const view = document.querySelector('[data-role="timeline"]');
     for (const type of ['dragenter', 'dragover', 'drop'])
       view.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));`,
    name,
  );

const laneCount = (session) =>
  session.execute(`return document.querySelectorAll('[data-role="audio-head"]').length`);

// Script time of every animation frame: each callback and the microtasks it queued (React's
// renders of the playhead's subscribers run there), summed per frame.
const installFrameProbe = (session) =>
  session.execute(`
    if (!window.__frameProbe) {
      const original = window.requestAnimationFrame.bind(window);
      window.__frameProbe = { frames: new Map(), on: false };
      window.requestAnimationFrame = (callback) => original((t) => {
        const start = performance.now();
        callback(t);
        queueMicrotask(() => {
          const probe = window.__frameProbe;
          if (probe.on) probe.frames.set(t, (probe.frames.get(t) ?? 0) + performance.now() - start);
        });
      });
    }`);

async function measurePlaying(session, label) {
  // Start 60 px before the right edge of the visible axis (a press on the ruler seeks there),
  // so the view scrolls to follow the playhead while playing.
  const at = await session.execute(`
    const area = document.querySelector('[data-role="time-area"]');
    area.scrollLeft = 0;
    window.__frameProbe.frames = new Map();
    const ruler = document.querySelector('[data-role="ruler"]').getBoundingClientRect();
    return { x: Math.round(ruler.left + area.clientWidth - 60), y: Math.round(ruler.top + 8) };`);
  await sleep(500);
  await pointerPath(session, [at]);
  await session.execute(
    `window.__frameProbe.on = true; document.querySelector('[data-role="play"]').click();`,
  );
  await sleep(10_000);
  const result = await session.execute(`
    window.__frameProbe.on = false;
    document.querySelector('[data-role="play"]').click();
    const times = [...window.__frameProbe.frames.keys()].sort((a, b) => a - b);
    return { work: [...window.__frameProbe.frames.values()], times, scrolled: document.querySelector('[data-role="time-area"]').scrollLeft };`);
  const gaps = result.times.slice(1).map((t, i) => t - result.times[i]);
  console.log(
    `timeline ${label}: ${result.work.length} frames in 10 s, script per frame p50 ${share(quantile(result.work, 0.5))} p99 ${share(quantile(result.work, 0.99))} max ${share(Math.max(...result.work))} of a 16.7 ms frame; frame interval p99 ${(quantile(gaps, 0.99) / FRAME_MS).toFixed(2)} frames; followed to ${result.scrolled} px`,
  );
}

const sound = await startSoundServer(join(work, 'sound'));
try {
  const files = {
    wav10: encode('ten.wav', 600, 2, ['-c:a', 'pcm_s16le']),
    mp310: encode('ten.mp3', 600, 2, ['-c:a', 'libmp3lame', '-b:a', '192k']),
    hour: encode('hour.mp3', 3600, 1, ['-c:a', 'libmp3lame', '-b:a', '64k']),
  };
  const native = { wav10: nativeDecodeMs(files.wav10), mp310: nativeDecodeMs(files.mp310) };

  const home = freshHome(join(work, 'home'));
  await withApp({ home, extraEnv: { ...sound.env, LANG: 'en_US.UTF-8' } }, async ({ session, program }) => {
    await editorReady(session);
    await chord(session, SHIFT, '3');
    await until(
      'the timeline',
      () => session.execute(`return !!document.querySelector('[data-role="timeline"]')`),
      20_000,
    );

    // Memory: the web process before and after the 10-minute WAV is added as a track.
    // The bytes are in the page before the first reading, so their transfer is not counted.
    await loadBytes(session, 'ten.wav');
    await sleep(3_000);
    const before = webProcessRssKb(program.pid());
    await dropLoaded(session, 'ten.wav');
    await until('the 10-minute track', async () => (await laneCount(session)) === 1, 120_000);
    await sleep(10_000);
    const after = webProcessRssKb(program.pid());
    const decoded = 600 * 48000 * 2 * 4;
    const encoded = statSync(files.wav10).size;
    console.log(
      `memory per minute of sound (stereo 48 kHz WAV): web process RSS ${((after - before) / 1024 / 10).toFixed(1)} MB/min; held by the engine ${((decoded + encoded) / 1e6 / 10).toFixed(1)} MB/min (decoded ${(decoded / 1e6 / 10).toFixed(1)} + file ${(encoded / 1e6 / 10).toFixed(1)})`,
    );
    await session.execute(`document.querySelector('[data-role="remove-track"]').click()`);

    for (const [key, name] of [
      ['wav10', 'ten.wav'],
      ['mp310', 'ten.mp3'],
    ]) {
      await loadBytes(session, name);
      const ms = await pageDecodeMs(session, name);
      console.log(
        `decode ${name} (10 min stereo 48 kHz, ${(statSync(files[key]).size / 1e6).toFixed(1)} MB): page ${ms.toFixed(0)} ms, ffmpeg to raw PCM ${native[key].toFixed(0)} ms, ratio ${(ms / native[key]).toFixed(2)}`,
      );
    }

    await loadBytes(session, 'hour.mp3');
    await dropLoaded(session, 'hour.mp3');
    await until(
      'the 60-minute track',
      async () =>
        (await laneCount(session)) === 1 &&
        (await session.execute(`return document.querySelector('.tl-audio-name').textContent`)) === 'hour.mp3',
      300_000,
    );
    await installFrameProbe(session);
    await measurePlaying(session, '60-minute track at zoom 1');
    for (let i = 0; i < 8; i += 1) await chord(session, '-');
    await measurePlaying(session, '60-minute track fully zoomed out');
    // The smallest step of the page clock over many tries (a single try may be preempted).
    const precision = await session.execute(`let best = Infinity;
      for (let i = 0; i < 200; i += 1) { const a = performance.now(); let b = a; while (b === a) b = performance.now(); best = Math.min(best, b - a); }
      return best;`);
    console.log(`(the page clock's resolution here is ${precision.toFixed(3)} ms)`);
  });
} finally {
  await sound.stop();
  rmSync(work, { recursive: true, force: true });
}
