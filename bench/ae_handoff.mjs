// The After Effects hand-off of a 100-cut project at K=8 in the real program: File > Export >
// Export for After Effects, from the click to the job's log on disk (every cut's picture
// rendered, encoded and sent, the cut list and the scripts written), against a plain write of
// the same PNG bytes in the same run.

import { readFileSync, readdirSync, rmSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { freshHome, sleep, until, waitForPage, withApp } from '../tests/e2e/lib/app.mjs';
import { chooseExportEntry } from '../tests/e2e/lib/aftereffects.mjs';
import { writeProject } from '../tests/e2e/lib/projectFiles.mjs';

const PAGES = 20; // five cuts a page
const home = freshHome();
const work = join(home.root, 'work');

function plainWriteMs(dir, buffers) {
  mkdirSync(dir, { recursive: true });
  const t0 = process.hrtime.bigint();
  buffers.forEach((bytes, i) => writeFileSync(join(dir, `CUT_${i}.png`), bytes));
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

try {
  const file = writeProject(join(work, 'Bench'), 'Bench', [0, 0, 0], { pages: PAGES, layers: 2, cuts: true });
  const logs = join(work, 'Bench', 'Logs');
  const jobLog = () => {
    try {
      return readdirSync(logs).find((name) => name.endsWith('_ae-cutlist.log')) ?? null;
    } catch {
      return null;
    }
  };
  await withApp({ home, args: [file], extraEnv: { LANG: 'en_US.UTF-8' } }, async ({ session }) => {
    await waitForPage(session);
    await until(
      'the opened project',
      async () =>
        session.execute(
          `const el = document.querySelector('.lt-projname'); return !!el && el.textContent.includes('Bench');`,
        ),
      120_000,
    );
    await sleep(1000);

    const start = process.hrtime.bigint();
    await chooseExportEntry(session, 'Export for After Effects');
    await until('the hand-off job', async () => jobLog() !== null, 600_000);
    const handOffMs = Number(process.hrtime.bigint() - start) / 1e6;

    // The phases from the job's own stamped log: pictures (render, encode), then the host's write.
    const stamps = {};
    for (const line of readFileSync(join(logs, jobLog()), 'utf8').split(/\r?\n/)) {
      const m = /^\[(\d+):(\d+):(\d+)\.(\d+)\] (.*)$/.exec(line);
      if (m) stamps[m[5]] ??= ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 1000 + Number(m[4]);
    }
    const phase = (from, to) => stamps[to] - stamps[from];
    const picturesMs = phase('Exporting cut pictures', 'Saving file');
    const writeMs = stamps[Object.keys(stamps).find((k) => k.startsWith('Wrote '))] - stamps['Saving file'];

    const pictures = join(work, 'Bench', 'AfterEffects', 'Pictures');
    const names = readdirSync(pictures);
    const buffers = names.map((name) => readFileSync(join(pictures, name)));
    const mb = names.reduce((sum, name) => sum + statSync(join(pictures, name)).size, 0) / 1e6;
    const plainMs = plainWriteMs(join(work, 'Plain'), buffers);
    console.log(
      `After Effects hand-off, ${names.length} cuts at K=8 (${mb.toFixed(1)} MB of PNG): ${handOffMs.toFixed(0)} ms ` +
        `(${(handOffMs / names.length).toFixed(1)} ms a cut); plain write of the same bytes ${plainMs.toFixed(1)} ms; ` +
        `ratio ${(handOffMs / plainMs).toFixed(0)}×`,
    );
    console.log(
      `  of which pictures rendered and encoded ${picturesMs} ms, host write of every file (Base64 over the bridge) ${writeMs} ms ` +
        `= ${(writeMs / plainMs).toFixed(1)}× the plain write`,
    );
  });
} finally {
  rmSync(home.root, { recursive: true, force: true });
}
