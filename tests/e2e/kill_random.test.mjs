// A few kills at random moments of a large save in the real program (Save As of a project of
// many full-page layers over another project's folder): each leaves the old project or the new
// one whole. The long series (30 kills) is bench/kill_random.mjs.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { killSaveAfter, prepareLargeSave } from './lib/randomKills.mjs';

const work = mkdtempSync(join(tmpdir(), 'tessaplan-random-kill-'));
after(() => {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

test('kills at random moments of a large save leave the old or the new project whole', async () => {
  const setup = await prepareLargeSave(work);
  const outcomes = [];
  // Spread over the save and a little past it (the manifest is switched at the very end): one
  // early, one midway and one late, each at a random point of its third.
  for (let i = 0; i < 3; i += 1) {
    const delay = Math.round(((i + Math.random()) / 3) * 1.25 * setup.saveMs);
    outcomes.push(`${delay} ms: ${await killSaveAfter(setup, `run-${i}`, delay)}`);
  }
  console.log(
    `save of ${setup.layers} layers, ${setup.steps} steps, ${setup.saveMs} ms; ${outcomes.join(', ')}`,
  );
  assert.equal(outcomes.length, 3);
});
