// How often the video encoder's WebAssembly module breaks down (a trap) in the engine the user
// runs: the animatic's clip of three 1280 × 720 cuts with a HUD bar and 3 s of sound, encoded
// with the MP4 export's own arguments, again and again in fresh encoders, several at once, in
// the real program. Prints the traps per encoding and each trap's WebAssembly call stack.
//
// The page loads the same encoder files the host serves to the export, in a small worker of its
// own: the export's worker passes a failure on as bare text and loses the stack.

import { until, waitForPage, withApp } from '../tests/e2e/lib/app.mjs';
import { median } from './lib/figures.mjs';

const ENCODINGS = Number(process.env.BENCH_ENCODINGS || 45);
const LANES = Number(process.env.BENCH_LANES || 3);
// Encodings the MP4 export tries, each in a fresh encoder, before it fails (`encoderTries` in
// ui/export/mp4Export.ts): each encoding traps or not on its own, so an export fails at the
// trap rate to this power.
const EXPORT_TRIES = 3;

const WORKER = `let core;
self.onmessage = async ({ data: { id, type, data } }) => {
  try {
    let answer = true;
    if (type === 'load') {
      const hash = btoa(JSON.stringify({ wasmURL: data.wasmURL, workerURL: '' }));
      core = await (await import(data.coreURL)).default({ mainScriptUrlOrBlob: data.coreURL + '#' + hash });
      core.setLogger(({ message }) => self.postMessage({ log: message }));
    } else if (type === 'write') core.FS.writeFile(data.path, data.bytes);
    else if (type === 'exec') {
      core.setTimeout(-1);
      core.exec(...data.args);
      answer = core.ret;
      core.reset();
    }
    self.postMessage({ id, answer });
  } catch (e) {
    self.postMessage({ id, error: String(e), stack: String(e && e.stack) });
  }
};`;

const PAGE = `const [source, encodings, lanes] = arguments;
const done = (result) => (window.__tsplEncoderFaults = result);
const blobUrl = async (url, type) =>
  URL.createObjectURL(new Blob([await (await fetch(url)).arrayBuffer()], { type }));
async function frame(k) {
  const canvas = document.createElement('canvas');
  canvas.width = 1280;
  canvas.height = 720;
  const g = canvas.getContext('2d');
  g.fillStyle = '#fff';
  g.fillRect(0, 0, 1280, 720);
  g.lineWidth = 6;
  g.beginPath();
  g.moveTo(100 + k * 300, 100);
  g.lineTo(400 + k * 300, 600);
  g.stroke();
  g.fillStyle = 'rgba(0,0,0,0.6)';
  g.fillRect(0, 660, 1280, 60);
  g.fillStyle = '#fff';
  g.font = '28px monospace';
  g.fillText('C' + (k + 1) + '  00:00:0' + k + ':12', 20, 700);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  return new Uint8Array(await blob.arrayBuffer());
}
function wav(seconds) {
  const rate = 48000, n = seconds * rate, bytes = new Uint8Array(44 + n * 4), v = new DataView(bytes.buffer);
  const text = (at, s) => [...s].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
  text(0, 'RIFF'); v.setUint32(4, 36 + n * 4, true); text(8, 'WAVEfmt '); v.setUint32(16, 16, true);
  v.setUint16(20, 1, true); v.setUint16(22, 2, true); v.setUint32(24, rate, true); v.setUint32(28, rate * 4, true);
  v.setUint16(32, 4, true); v.setUint16(34, 16, true); text(36, 'data'); v.setUint32(40, n * 4, true);
  for (let i = 0; i < n; i += 1) v.setInt16(44 + i * 4, Math.round(Math.sin(i / 17) * 8000), true);
  return bytes;
}
const list = "ffconcat version 1.0\\nfile 'f0.png'\\nduration 1.000\\nfile 'f1.png'\\nduration 0.500\\n" +
  "file 'f2.png'\\nduration 1.500\\nfile 'f2.png'\\n";
const args = ['-f', 'concat', '-safe', '0', '-i', 'list.txt', '-i', 'audio.wav', '-vf',
  'scale=trunc(iw/2)*2:trunc(ih/2)*2,fps=30,format=yuv420p', '-c:v', 'libx264', '-preset', 'veryfast',
  '-pix_fmt', 'yuv420p', '-b:v', '20M', '-maxrate', '20M', '-bufsize', '40M', '-c:a', 'aac', '-b:a', '192k',
  '-shortest', 'out.mp4'];
(async () => {
  const workerUrl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const coreURL = await blobUrl('/ffmpeg/ffmpeg-core.js', 'text/javascript');
  const wasmURL = await blobUrl('/ffmpeg/ffmpeg-core.wasm', 'application/wasm');
  const frames = [await frame(0), await frame(1), await frame(2)];
  const result = { ms: [], traps: [], errors: [] };
  let started = 0;
  async function lane() {
    while (started < encodings) {
      started += 1;
      const worker = new Worker(workerUrl, { type: 'module' });
      const waiting = new Map();
      const log = [];
      let ids = 0;
      worker.onmessage = ({ data }) => {
        if (data.log !== undefined) return void log.push(data.log);
        const call = waiting.get(data.id);
        waiting.delete(data.id);
        if (data.error) call.reject(data);
        else call.resolve(data.answer);
      };
      const call = (type, data) =>
        new Promise((resolve, reject) => {
          const id = ids++;
          waiting.set(id, { resolve, reject });
          worker.postMessage({ id, type, data });
        });
      try {
        await call('load', { coreURL, wasmURL });
        for (let i = 0; i < 3; i += 1) await call('write', { path: 'f' + i + '.png', bytes: frames[i] });
        await call('write', { path: 'list.txt', bytes: new TextEncoder().encode(list) });
        await call('write', { path: 'audio.wav', bytes: wav(3) });
        const start = performance.now();
        const code = await call('exec', { args });
        if (code !== 0) throw { error: 'exit code ' + code };
        result.ms.push(performance.now() - start);
      } catch (failure) {
        const progress = log.filter((line) => line.startsWith('frame=')).pop() || '(no frame yet)';
        const entry = { error: failure.error, stack: failure.stack, progress };
        (/RuntimeError/.test(failure.error) ? result.traps : result.errors).push(entry);
      } finally {
        worker.terminate();
      }
    }
  }
  await Promise.all(Array.from({ length: lanes }, lane));
  done(result);
})().catch((e) => done({ fatal: String(e) }));
return true;`;

await withApp({}, async ({ session }) => {
  await waitForPage(session);
  await session.execute(PAGE, WORKER, ENCODINGS, LANES);
  // Polled: one script call may not stay open for the minutes the encodings take.
  let result;
  await until(
    'the encodings',
    async () => (result = await session.execute('return window.__tsplEncoderFaults')) != null,
    3_600_000,
  );
  if (result.fatal) throw new Error(result.fatal);
  for (const [i, trap] of result.traps.entries()) {
    const frames = trap.stack
      .split('\n')
      .filter((line) => line.includes('wasm-function'))
      .map((line) => /wasm-function\[(\d+)\]/.exec(line)[1]);
    console.log(`trap ${i + 1}: ${trap.error}`);
    console.log(`  at ${trap.progress.replace(/\s+/g, ' ').trim()}`);
    console.log(`  wasm stack (innermost first): ${frames.join(' < ')}`);
  }
  for (const error of result.errors) console.log(`other failure: ${error.error}`);
  const done = result.ms.length + result.traps.length;
  console.log(
    `encoder traps: ${result.traps.length} of ${done} encodings (${((100 * result.traps.length) / Math.max(1, done)).toFixed(1)} %), ` +
      `${LANES} at once; an encoding took ${(median(result.ms) / 1000).toFixed(1)} s (median)`,
  );
  const rate = result.traps.length / Math.max(1, done);
  console.log(
    `an MP4 export (${EXPORT_TRIES} tries) would fail at this rate ${(100 * rate ** EXPORT_TRIES).toPrecision(2)} % of the time`,
  );
  if (result.errors.length > 0) throw new Error(`${result.errors.length} encodings failed otherwise`);
});
