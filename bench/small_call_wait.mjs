// How long a small synchronous call waits while a 32 MiB JSON call is on its way: the page
// sends write_files_to_dir with 32 MiB of Base64, then hub_skipped at once; prints the small
// call's time against the same call on an idle host (median of several).

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { waitForPage, withApp } from '../tests/e2e/lib/app.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 5);
const SIZE = 32 * 1024 * 1024;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const out = mkdtempSync(join(tmpdir(), 'tessaplan-bench-wait-'));

try {
  await withApp({}, async ({ session }) => {
    await waitForPage(session);
    await session.setTimeouts({ script: 300_000 });
    const result = await session.executeAsync(
      `const [size, runs, dir, done] = arguments;
       const ipc = window.__TESSAPLAN_IPC__;
       const files = [{ relPath: 'big.png', base64: 'A'.repeat(size) }];
       const timed = async (call) => { const start = performance.now(); await call(); return performance.now() - start; };
       (async () => {
         const idle = [], during = [], big = [];
         for (let i = 0; i < runs; i += 1) {
           idle.push(await timed(() => ipc.invoke('hub_skipped', {})));
           const start = performance.now();
           const pending = ipc.invoke('write_files_to_dir', { dir, files });
           during.push(await timed(() => ipc.invoke('hub_skipped', {})));
           await pending;
           big.push(performance.now() - start);
         }
         done({ idle, during, big });
       })().catch((e) => done({ error: String(e) }));`,
      SIZE,
      RUNS,
      out,
    );
    if (result.error) throw new Error(result.error);
    const [idle, during, big] = [median(result.idle), median(result.during), median(result.big)];
    console.log(
      `small call during a 32 MiB JSON call, median of ${RUNS}: hub_skipped waits ${during.toFixed(0)} ms, ` +
        `idle ${idle.toFixed(1)} ms, ratio ${(during / idle).toFixed(1)} (the 32 MiB call itself ${big.toFixed(0)} ms)`,
    );
  });
} finally {
  rmSync(out, { recursive: true, force: true });
}
