// Kills at random moments of a large save in the real program, 30 by default (KILL_RUNS):
// a project of 6 pages × 2 full-page layers saved with Save As over another project's folder,
// the program killed with SIGKILL a random time after the save began (uniform over one whole
// save's duration, measured first). Prints each outcome and the totals; a run that leaves a
// mix of old and new, or a missing or broken file, is counted as a loss and described.
//
//   TESSAPLAN_BIN=build/test/tessaplan node bench/kill_random.mjs

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { killSaveAfter, prepareLargeSave } from '../tests/e2e/lib/randomKills.mjs';

const runs = Number(process.env.KILL_RUNS || 30);
const work = mkdtempSync(join(tmpdir(), 'tessaplan-kill-bench-'));
const started = Date.now();
try {
  const setup = await prepareLargeSave(work);
  console.log(`one whole save: ${setup.layers} layers, ${setup.steps} steps, ${setup.saveMs} ms`);
  const counts = { old: 0, new: 0, loss: 0 };
  for (let i = 0; i < runs; i += 1) {
    const delay = Math.round(Math.random() * setup.saveMs);
    try {
      const state = await killSaveAfter(setup, `run-${i}`, delay);
      counts[state] += 1;
      console.log(`run ${i + 1}/${runs}: killed at ${delay} ms: ${state} project whole`);
    } catch (error) {
      counts.loss += 1;
      console.log(`run ${i + 1}/${runs}: killed at ${delay} ms: LOSS: ${error.message}`);
    }
    rmSync(join(work, `run-${i}`), { recursive: true, force: true });
  }
  console.log(`runs ${runs}, old whole ${counts.old}, new whole ${counts.new}, losses ${counts.loss}; ${Math.round((Date.now() - started) / 1000)} s`);
} finally {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
}
