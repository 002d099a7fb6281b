// Raw-body IPC from the page to the host: a 64 MiB body sent by the page, against the host
// writing the same bytes to a file; prints both times and their ratio (median of several).

import { waitForPage, withApp } from '../tests/e2e/lib/app.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 5);
const SIZE = 64 * 1024 * 1024;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

await withApp({}, async ({ session }) => {
  await waitForPage(session);
  await session.setTimeouts({ script: 300_000 });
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
  const [send, write] = [median(result.send), median(result.write)];
  const mib = SIZE / 1048576;
  console.log(
    `raw-body IPC, 64 MiB page -> host, median of ${RUNS}: ${send.toFixed(0)} ms (${(mib / (send / 1000)).toFixed(0)} MiB/s); ` +
      `host file write ${write.toFixed(0)} ms (${(mib / (write / 1000)).toFixed(0)} MiB/s); ratio ${(send / write).toFixed(2)}`,
  );
});
