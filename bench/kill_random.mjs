// Kills at random moments of a large save in the real program, 30 by default (KILL_RUNS):
// a project of 6 pages × 2 full-page layers saved with Save As over another project's folder,
// the program killed with SIGKILL a random time after the save began (uniform over 1.25 times
// one whole save's duration, measured first: the manifest is switched at the very end, and
// saves under load run longer than the measured one). Prints each outcome and the totals; a run that leaves a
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
  const counts = { old: 0, new: 0, loss: 0, notJudged: 0 };
  // A run that failed before the kill (a start or the driver on a loaded machine) is told
  // apart and made again; it judges nothing.
  for (let i = 0, judged = 0; judged < runs && counts.notJudged < runs; i += 1) {
    const delay = Math.round(Math.random() * 1.25 * setup.saveMs);
    try {
      const state = await killSaveAfter(setup, `run-${i}`, delay);
      counts[state] += 1;
      judged += 1;
      console.log(`run ${judged}/${runs}: killed at ${delay} ms: ${state} project whole`);
    } catch (error) {
      if (error.notJudged) {
        counts.notJudged += 1;
        console.log(`run not judged (made again): ${error.stack}`);
      } else {
        counts.loss += 1;
        judged += 1;
        console.log(`run ${judged}/${runs}: killed at ${delay} ms: LOSS: ${error.stack}`);
      }
    }
    rmSync(join(work, `run-${i}`), { recursive: true, force: true });
  }
  console.log(
    `runs ${counts.old + counts.new + counts.loss}, old whole ${counts.old}, new whole ${counts.new}, losses ${counts.loss}, ` +
      `runs made again ${counts.notJudged}; ${Math.round((Date.now() - started) / 1000)} s`,
  );
} finally {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
}
