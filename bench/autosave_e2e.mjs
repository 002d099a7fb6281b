// A forced autosave of a large never-saved project in the real program: 20 pages of four inked
// layers at K=8, every layer streamed from the page to the host. Prints the autosave's time,
// the host-side bytes per second against a plain file write of the same size in the same run,
// and the longest main-thread pause the page saw meanwhile, as a share of a 60 Hz frame.
//
// The project is written to disk in the old format and opened from the command line: the
// conversion leaves it without a file, so the autosave has no saved pictures to refer to and
// sends them all.

import { randomUUID } from 'node:crypto';
import { copyFileSync, mkdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

import { freshHome, scriptedDialogs, until, waitForPage, withApp } from '../tests/e2e/lib/app.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 3);
const PAGES = 20;
const LAYERS = 4;
const WIDTH = 4762;
const HEIGHT = 6735;
const FRAME_MS = 1000 / 60;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A transparent RGBA page with pencil-like scribbles, as PNG; `seed` varies the scribbles. */
function scribblePng(seed) {
  const stride = 1 + WIDTH * 4;
  const raw = Buffer.alloc(stride * HEIGHT);
  let state = seed * 2654435761;
  const random = () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state / 2 ** 32;
  };
  for (let line = 0; line < 120; line += 1) {
    let x = random() * WIDTH;
    let y = random() * HEIGHT;
    const tone = Math.floor(random() * 80);
    for (let step = 0; step < 400; step += 1) {
      x = Math.min(WIDTH - 4, Math.max(0, x + (random() - 0.5) * 12));
      y = Math.min(HEIGHT - 4, Math.max(0, y + (random() - 0.3) * 8));
      for (let dy = 0; dy < 4; dy += 1) {
        for (let dx = 0; dx < 4; dx += 1) {
          const at = (Math.floor(y) + dy) * stride + 1 + (Math.floor(x) + dx) * 4;
          raw[at] = tone;
          raw[at + 1] = tone;
          raw[at + 2] = tone + 20;
          raw[at + 3] = 200 + Math.floor(random() * 55);
        }
      }
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(WIDTH, 0);
  ihdr.writeUInt32BE(HEIGHT, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 6 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** Writes the project folder in the old format (no picture table); answers its manifest. */
function writeProject(root) {
  const dir = join(root, 'Bench');
  const pictures = Array.from({ length: LAYERS }, (_, i) => join(root, `layer-${i}.png`));
  pictures.forEach((file, i) => writeFileSync(file, scribblePng(i + 1)));
  const pages = [];
  for (let p = 0; p < PAGES; p += 1) {
    const page = { id: randomUUID(), index: p, layers: [] };
    for (let l = 0; l < LAYERS; l += 1) {
      const layer = { id: randomUUID(), name: `Layer ${l + 1}`, visible: true, opacity: 100 };
      page.layers.push(layer);
      mkdirSync(join(dir, 'Pages', page.id), { recursive: true });
      copyFileSync(pictures[(p + l) % LAYERS], join(dir, 'Pages', page.id, `${layer.id}.png`));
    }
    pages.push(page);
  }
  const manifest = join(dir, 'Bench.tspl');
  writeFileSync(
    manifest,
    JSON.stringify({
      formatVersion: 3,
      templateVersion: 1,
      resolutionK: 8,
      name: 'Bench',
      fps: 24,
      aspectRatio: '16:9',
      sheet: { template: 'jp5', pages },
      cuts: [],
      showSound: false,
      createdAt: new Date().toISOString(),
    }),
  );
  return manifest;
}

const home = freshHome();
try {
  const manifest = writeProject(home.root);
  const dialogs = scriptedDialogs(home.root);
  // The conversion question of the old format.
  dialogs.answer([{ kind: 'confirm', answer: true }]);
  await withApp(
    { home, extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' }, args: [manifest] },
    async ({ session }) => {
      await waitForPage(session);
      await session.setTimeouts({ script: 600_000 });
      await until(
        'the opened project',
        async () =>
          (
            await session.execute(
              `const el = document.querySelector('.lt-projname'); return el ? el.textContent : ''`,
            )
          ).includes('Bench'),
        300_000,
      );
      const result = await session.executeAsync(
        `const [runs, done] = arguments;
       // The longest gap between frames over ms milliseconds of an idle page.
       const idleGap = (ms) => new Promise((resolve) => {
         let last = performance.now(), longest = 0;
         const end = last + ms;
         const frame = (now) => {
           longest = Math.max(longest, now - last);
           last = now;
           if (now < end) requestAnimationFrame(frame); else resolve(longest);
         };
         requestAnimationFrame(frame);
       });
       (async () => {
         // The opened project's first drawing settles before anything is measured.
         let idle = Infinity;
         for (let tries = 0; tries < 30 && idle > 40; tries += 1) idle = await idleGap(2000);
         const autosaves = [];
         for (let i = 0; i < runs; i += 1) {
           const gaps = [];
           const tasks = [];
           let observer = null;
           // Engines without long-task entries report none; the frame gaps stand on their own.
           if ((PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
             observer = new PerformanceObserver((list) => { for (const e of list.getEntries()) tasks.push(e.duration); });
             observer.observe({ type: 'longtask', buffered: false });
           }
           let running = true;
           let last = performance.now();
           const frame = (now) => { gaps.push(now - last); last = now; if (running) requestAnimationFrame(frame); };
           await new Promise((r) => requestAnimationFrame((now) => { last = now; r(); }));
           requestAnimationFrame(frame);
           const start = performance.now();
           const path = await window.__tsplAutosaveNow();
           const ms = performance.now() - start;
           running = false;
           await new Promise((r) => setTimeout(r, 50));
           if (observer) observer.disconnect();
           if (typeof path !== 'string') throw new Error('the autosave wrote nothing');
           autosaves.push({ path, ms, longestFrameGap: Math.max(...gaps), longTask: observer ? Math.max(0, ...tasks) : null });
         }
         done({ autosaves, idle });
       })().catch((e) => done({ error: String(e) }));`,
        RUNS,
      );
      if (result.error) throw new Error(result.error);
      const sizes = result.autosaves.map((a) => statSync(a.path).size);
      const size = median(sizes);
      const sink = await session.executeAsync(
        `const [size, runs, done] = arguments;
       (async () => {
         const bytes = new Uint8Array(size);
         for (let i = 0; i < size; i += 4096) bytes[i] = i & 255;
         const writes = [];
         for (let i = 0; i < runs; i += 1) writes.push((await window.__TESSAPLAN_IPC__.invoke('__test_sink', bytes)).writeMs);
         done({ writes });
       })().catch((e) => done({ error: String(e) }));`,
        size,
        RUNS,
      );
      if (sink.error) throw new Error(sink.error);
      const ms = median(result.autosaves.map((a) => a.ms));
      const write = median(sink.writes);
      const mib = size / 1048576;
      const gap = median(result.autosaves.map((a) => a.longestFrameGap));
      const longTasks = result.autosaves.map((a) => a.longTask);
      const names = [...new Set(result.autosaves.map((a) => a.path.replace(/^.*[\\/]/, '')))].join(', ');
      console.log(
        `autosave (${names}), ${PAGES} pages x ${LAYERS} layers at K=8, median of ${RUNS}: ${ms.toFixed(0)} ms for ${mib.toFixed(1)} MiB ` +
          `(${(mib / (ms / 1000)).toFixed(1)} MiB/s); plain host file write ${write.toFixed(0)} ms ` +
          `(${(mib / (write / 1000)).toFixed(0)} MiB/s); autosave/plain write throughput ${(write / ms).toFixed(3)}`,
      );
      console.log(
        `autosave main-thread pause: longest frame gap, median ${gap.toFixed(1)} ms = ${(gap / FRAME_MS).toFixed(1)} frames of 16.7 ms ` +
          `(runs: ${result.autosaves.map((a) => a.longestFrameGap.toFixed(0)).join(', ')} ms; idle page before: ${result.idle.toFixed(0)} ms); ` +
          `long tasks ${longTasks[0] === null ? 'not reported by this engine' : `${median(longTasks).toFixed(1)} ms`}`,
      );
    },
  );
} finally {
  rmSync(home.root, { recursive: true, force: true });
}
