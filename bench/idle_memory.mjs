// Memory of the program idle on an empty project (the editor with its empty sheet), against a
// minimal WebKitGTK window on a plain page, both started alternately on one Xvfb display; and
// the program idle after opening a project of 20 pages x 4 inked layers at K=8, as memory per
// layer over the empty project's.
// Each counts its whole process tree (the program or window and the engine's web and network
// processes), once its screen has settled and then its memory has stopped moving: resident
// set (RSS) and proportional set (PSS).

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { sleep } from '../tests/e2e/lib/app.mjs';
import { writeProject } from '../tests/e2e/lib/projectFiles.mjs';
import { treeMemory } from './lib/processes.mjs';
import { SHOWS, watchStart, withScreen } from './lib/screen.mjs';

const [program, baseline] = [process.env.TESSAPLAN_BIN, process.env.MINIMAL_WEBVIEW_BIN];
const RUNS = Number(process.env.BENCH_RUNS || 3);
const [PAGES, LAYERS] = [20, 4];
// Idle: the tree's RSS moved by less than this share over the last QUIET_MS.
const QUIET_SHARE = 0.01;
const QUIET_MS = 5_000;
// A bound for a loaded machine, not a measure of speed.
const IDLE_LIMIT_MS = 60_000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const min = (values) => Math.min(...values);
const mib = (kib) => kib / 1024;

const total = (list, key) => list.reduce((sum, p) => sum + p[key], 0);

/** The tree's memory once its RSS has stopped moving (or after IDLE_LIMIT_MS). */
async function idleMemory(child) {
  const start = Date.now();
  const samples = [];
  for (;;) {
    const now = Date.now();
    const list = treeMemory(child.pid);
    samples.push({ at: now, rss: total(list, 'rss') });
    const recent = samples.filter((s) => s.at >= now - QUIET_MS).map((s) => s.rss);
    const quiet =
      samples[0].at <= now - QUIET_MS &&
      Math.max(...recent) - Math.min(...recent) <= QUIET_SHARE * recent.at(-1);
    if (quiet || now - start > IDLE_LIMIT_MS) return list;
    await sleep(250);
  }
}

const work = mkdtempSync(join(tmpdir(), 'tessaplan-bench-memory-'));
await withScreen(async ({ file, env }) => {
  const project = writeProject(join(work, 'Memory'), 'Memory', [0, 0, 0], { pages: PAGES, layers: LAYERS });
  const runs = { program: [], baseline: [], opened: [] };
  for (let i = 0; i < RUNS; i += 1)
    for (const which of ['program', 'baseline', 'opened']) {
      const binary = which === 'baseline' ? baseline : program;
      const options = { onSettled: idleMemory, shows: SHOWS[which === 'baseline' ? 'baseline' : 'program'] };
      runs[which].push(
        (await watchStart(binary, env, file, { ...options, args: which === 'opened' ? [project] : [] }))
          .settled,
      );
    }
  const figure = (which, key) => runs[which].map((list) => mib(total(list, key)));
  console.log(`idle memory of the whole process tree, MiB, median (min) of ${RUNS}:`);
  for (const key of ['rss', 'pss']) {
    const [p, b] = [figure('program', key), figure('baseline', key)];
    console.log(
      `  ${key.toUpperCase()}: program on an empty project ${median(p).toFixed(0)} (${min(p).toFixed(0)}), ` +
        `minimal WebKitGTK window ${median(b).toFixed(0)} (${min(b).toFixed(0)}), ratio ${(median(p) / median(b)).toFixed(2)}`,
    );
  }
  const perLayer = (key) =>
    (median(figure('opened', key)) - median(figure('program', key))) / (PAGES * LAYERS);
  console.log(
    `  after opening ${PAGES} x ${LAYERS} layers at K=8: RSS ${median(figure('opened', 'rss')).toFixed(0)} MiB, ` +
      `${perLayer('rss').toFixed(2)} MiB a layer over the empty project (goal <= 2.5); PSS ${perLayer('pss').toFixed(2)} MiB a layer`,
  );
  for (const which of ['program', 'baseline', 'opened']) {
    const last = runs[which].at(-1);
    const parts = last.map((p) => `${p.name} ${mib(p.rss).toFixed(0)}/${mib(p.pss).toFixed(0)}`).join(', ');
    console.log(`  ${which} by process, RSS/PSS: ${parts}`);
  }
});
rmSync(work, { recursive: true, force: true });
