// Raw-body IPC from the page to the host: a 64 MiB body sent by the page, against two baselines
// measured in the same run on the same display: the host writing the same bytes to a file,
// and the engine's own cap, a minimal WebKitGTK program whose page posts the same bytes to a
// scheme handler that only reads them (bench/minimal_webview --post). Rounds alternate
// between the two programs; each figure is the median (min) of all posts.

import { spawn } from 'node:child_process';

import { kill, waitForPage, withApp } from '../tests/e2e/lib/app.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS || 3);
const RUNS = Number(process.env.BENCH_RUNS || 3);
const MIB = 64;
const SIZE = MIB * 1024 * 1024;
// Bounds for a loaded machine, not measures of speed.
const MINIMAL_LIMIT_MS = 300_000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const min = (values) => Math.min(...values);

/** The minimal program's page-side times of RUNS posts. */
function minimalPosts(env) {
  return new Promise((done, fail) => {
    const child = spawn(process.env.MINIMAL_WEBVIEW_BIN, ['--post', String(MIB), String(RUNS)], {
      env,
      stdio: ['ignore', 'pipe', 'ignore'],
      detached: true,
    });
    let out = '';
    const timer = setTimeout(() => {
      kill(child, 'SIGKILL');
      fail(new Error(`the minimal program posted nothing within ${MINIMAL_LIMIT_MS / 1000} s`));
    }, MINIMAL_LIMIT_MS);
    child.stdout.on('data', (chunk) => (out += chunk));
    child.once('error', fail);
    child.once('exit', () => {
      clearTimeout(timer);
      const line = out.split('\n').find((l) => l.startsWith('post-ms '));
      if (!line) return fail(new Error(`the minimal program said: ${out.trim()}`));
      done(line.slice('post-ms '.length).trim().split(/\s+/).map(Number));
    });
  });
}

await withApp({}, async ({ session, env }) => {
  await waitForPage(session);
  await session.setTimeouts({ script: 300_000 });
  const program = async () => {
    const result = await session.executeAsync(
      `const [size, runs, done] = arguments;
       const ipc = window.__TESSAPLAN_IPC__;
       const bytes = new Uint8Array(size);
       for (let i = 0; i < size; i += 4096) bytes[i] = i & 255;
       (async () => {
         const send = [], write = [];
         await ipc.invoke('__test_echo', bytes.subarray(0, 1024));
         for (let i = 0; i < runs; i += 1) {
           const start = performance.now();
           const echoed = await ipc.invoke('__test_echo', bytes);
           send.push(performance.now() - start);
           if (echoed.size !== size) throw new Error('the host got ' + echoed.size + ' bytes');
           write.push((await ipc.invoke('__test_sink', bytes)).writeMs);
         }
         done({ send, write });
       })().catch((e) => done({ error: String(e) }));`,
      SIZE,
      RUNS,
    );
    if (result.error) throw new Error(result.error);
    return result;
  };
  const times = { send: [], write: [], minimal: [] };
  for (let round = 0; round < ROUNDS; round += 1) {
    times.minimal.push(...(await minimalPosts(env)));
    const { send, write } = await program();
    times.send.push(...send);
    times.write.push(...write);
  }
  const figure = (values) => `${median(values).toFixed(0)} (${min(values).toFixed(0)}) ms`;
  const rate = (ms) => `${(MIB / (ms / 1000)).toFixed(0)} MiB/s`;
  const [send, write, minimal] = [median(times.send), median(times.write), median(times.minimal)];
  const n = ROUNDS * RUNS;
  console.log(`raw-body IPC, ${MIB} MiB page -> host, median (min) of ${n}:`);
  console.log(`  program: page -> host                 ${figure(times.send)}, ${rate(send)}`);
  console.log(
    `  minimal WebKitGTK page -> handler     ${figure(times.minimal)}, ${rate(minimal)} (the engine's cap)`,
  );
  console.log(`  host plain write of the same bytes    ${figure(times.write)}, ${rate(write)}`);
  console.log(
    `  program's speed / plain write ${(write / send).toFixed(2)} (goal >= 0.5); ` +
      `/ engine's cap ${(minimal / send).toFixed(2)} (goal >= 0.8)`,
  );
});
