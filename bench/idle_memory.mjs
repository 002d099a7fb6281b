// Memory of the program idle on an empty project (the editor with its empty sheet), against a
// minimal WebKitGTK window on a plain page, both started alternately on one Xvfb display; and
// the program idle after opening a project of 20 pages x 4 inked layers at K=8, as memory per
// layer over the empty project's.
// Each counts its whole process tree (the program or window and the engine's web and network
// processes), once its screen has settled and then its memory has stopped moving: resident
// set (RSS) and proportional set (PSS). The opened project is counted again a while later,
// when the engine has collected its garbage at least once, and its web process's anonymous
// memory is split by where it lies (page-size buffers, allocator heaps, the rest), beside
// what the page's raster store says it holds (a test hook): the live page's full-size
// canvases must stay, so the memory a layer adds is also given without them. The same parts
// are counted for the empty project and for a project twice as large (BENCH_LARGER_PAGES,
// the same pictures again), which splits each kind of memory into what one more layer adds
// and what opening any project costs once. The project's pictures are palette PNGs, or with
// BENCH_PICTURES=saved RGBA PNGs as the program saves them.

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { sleep } from '../tests/e2e/lib/app.mjs';
import { inkedLayerPng, writeProject } from '../tests/e2e/lib/projectFiles.mjs';
import { launch } from '../tests/e2e/lib/app.mjs';
import { memoryParts, processTree, treeMemory } from './lib/processes.mjs';
import { benchPictures } from './lib/savedPages.mjs';
import { SHOWS, watchStart, withScreen } from './lib/screen.mjs';

const [program, baseline] = [process.env.TESSAPLAN_BIN, process.env.MINIMAL_WEBVIEW_BIN];
const RUNS = Number(process.env.BENCH_RUNS || 3);
const [PAGES, LAYERS] = [20, 4];
// The larger project, for what one more layer adds.
const LARGER_PAGES = Number(process.env.BENCH_LARGER_PAGES || 40);
// Idle: the tree's RSS moved by less than this share over the last QUIET_MS.
const QUIET_SHARE = 0.01;
const QUIET_MS = 5_000;
// A bound for a loaded machine, not a measure of speed.
const IDLE_LIMIT_MS = 60_000;
// The engine collects garbage on its own timers, some tens of seconds after the last work.
const LATE_MS = Number(process.env.BENCH_LATE_MS || 60_000);
// One full-size layer canvas at K=8 (4762 x 6735 RGBA), in bytes.
const PAGE_BYTES = 4762 * 6735 * 4;
const LIVE_MIB = (LAYERS * PAGE_BYTES) / 2 ** 20;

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
// The empty project's tree RSS (MiB, median), which the later figures per layer are taken over.
let emptyRss = 0;
const { label, picture } = await benchPictures();
const project = writeProject(join(work, 'Memory'), 'Memory', [0, 0, 0], {
  pages: PAGES,
  layers: LAYERS,
  picture,
});
// The larger project repeats the smaller one's pictures page after page.
const samePicture = picture ?? ((page, layer) => inkedLayerPng(page * LAYERS + layer, [0, 0, 0]));
const largerProject = writeProject(join(work, 'Larger'), 'Larger', [0, 0, 0], {
  pages: LARGER_PAGES,
  layers: LAYERS,
  picture: (page, layer) => samePicture(page % PAGES, layer),
});
await withScreen(async ({ file, env }) => {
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
  emptyRss = median(figure('program', 'rss'));
  console.log(
    `  after opening ${PAGES} x ${LAYERS} layers at K=8 (${label}): RSS ${median(figure('opened', 'rss')).toFixed(0)} MiB, ` +
      `${perLayer('rss').toFixed(2)} MiB a layer over the empty project (goal <= 2.5); PSS ${perLayer('pss').toFixed(2)} MiB a layer; ` +
      `without the live page's ${LAYERS} full-size canvases (${LIVE_MIB.toFixed(0)} MiB): ` +
      `RSS ${(perLayer('rss') - LIVE_MIB / (PAGES * LAYERS)).toFixed(2)} MiB a layer`,
  );
  for (const which of ['program', 'baseline', 'opened']) {
    const last = runs[which].at(-1);
    const parts = last.map((p) => `${p.name} ${mib(p.rss).toFixed(0)}/${mib(p.pss).toFixed(0)}`).join(', ');
    console.log(`  ${which} by process, RSS/PSS: ${parts}`);
  }
});

// Where the opened project's memory lies, once idle and again LATE_MS later: the program
// started through WebDriver (as the end-to-end tests start it) for the store's test hook.
// The same is counted for the empty project and for a larger project of the same pictures,
// so that what one more layer adds (the larger minus the smaller, over the layers between
// them) stands apart from what opening any project costs once.
const webProcess = (root) =>
  processTree(root).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces');
    } catch {
      return false;
    }
  });

/** The looks at the program idle on `args` ([] for the empty project), once idle and `LATE_MS` later. */
async function looksAt(args, { late = true } = {}) {
  const app = await launch({ args });
  try {
    // Opening shows the first page first and reads the others after it: ready once the first
    // page is sharp and no stored picture has arrived for a while.
    const stored = () =>
      app.session
        .execute(
          'const m = window.__tsplRasterMemory && window.__tsplRasterMemory(); return m ? m.imageBytes : -1',
        )
        .catch(() => -1);
    const start = Date.now();
    for (let last = -1, since = Date.now(); args.length > 0; await sleep(500)) {
      if (Date.now() - start > IDLE_LIMIT_MS * 5)
        throw new Error('the opened project never finished loading');
      const live = await app.session
        .execute('return !!window.__tsplPageLive && window.__tsplPageLive(0)')
        .catch(() => false);
      const now = await stored();
      if (now !== last || !live || now <= 0) [last, since] = [now, Date.now()];
      else if (Date.now() - since >= QUIET_MS * 2) break;
    }
    const look = async () => {
      const list = await idleMemory({ pid: app.program.pid() });
      const web = webProcess(app.program.pid());
      const store = await app.session.execute('return window.__tsplRasterMemory()');
      return { list, parts: web && memoryParts(web, PAGE_BYTES), store };
    };
    const looks = [await look()];
    if (late) {
      await sleep(LATE_MS);
      looks.push(await look());
    }
    return looks;
  } finally {
    await app.stop();
  }
}

// The kinds of memory counted in each look, in MiB (null where the look could not count it).
const KINDS = [
  ['tree RSS', (l) => mib(total(l.list, 'rss'))],
  ['tree PSS', (l) => mib(total(l.list, 'pss'))],
  ...[
    ['program process RSS', 'tessaplan'],
    ['network process RSS', 'WebKitNetworkPr'],
    ['web process RSS', 'WebKitWebProces'],
  ].map(([name, comm]) => [
    name,
    (l) =>
      mib(
        total(
          l.list.filter((p) => p.name === comm),
          'rss',
        ),
      ),
  ]),
  ...[
    ['web: page-size mappings', 'large'],
    ["web: script engine's reserved areas", 'reserved'],
    ['web: main allocator heap', 'heap'],
    ["web: other threads' allocator heaps", 'arenas'],
    ['web: rest of anonymous', 'other'],
    ['web: file pages', 'file'],
  ].map(([name, key]) => [name, (l) => (l.parts ? mib(l.parts[key]) : null)]),
  ...[
    ['store: live canvases', 'liveCanvasBytes'],
    ['store: spare canvases', 'spareCanvasBytes'],
    ['store: mips', 'mipBytes'],
    ['store: stored pictures', 'imageBytes'],
  ].map(([name, key]) => [name, (l) => l.store[key] / 2 ** 20]),
];

const m = (bytes) => (bytes / 2 ** 20).toFixed(0);
const [empty] = await looksAt([], { late: false });
const opened = await looksAt([project]);
for (const [i, when] of ['idle', `${LATE_MS / 1000} s later`].entries()) {
  const { list, parts, store } = opened[i];
  const layer = (mib(total(list, 'rss')) - emptyRss) / (PAGES * LAYERS);
  console.log(
    `  opened, ${when}: tree RSS ${mib(total(list, 'rss')).toFixed(0)} MiB = ${layer.toFixed(2)} MiB a layer over ` +
      `the empty project, ${(layer - LIVE_MIB / (PAGES * LAYERS)).toFixed(2)} without the live page's canvases; ` +
      `web process anonymous MiB: ` +
      (parts
        ? `page-size mappings ${mib(parts.large).toFixed(0)}, script engine's reserved areas (array buffers) ` +
          `${mib(parts.reserved).toFixed(0)}, main allocator heap ${mib(parts.heap).toFixed(0)}, ` +
          `other threads' allocator heaps ${mib(parts.arenas).toFixed(0)}, rest ${mib(parts.other).toFixed(0)}; ` +
          `file ${mib(parts.file).toFixed(0)}`
        : 'not found') +
      `; the store holds: live canvases ${m(store.liveCanvasBytes)}, spare ${m(store.spareCanvasBytes)}, ` +
      `mips ${m(store.mipBytes)}, stored pictures ${m(store.imageBytes)} MiB`,
  );
}
const larger = await looksAt([largerProject]);
const added = LARGER_PAGES * LAYERS - PAGES * LAYERS;
for (const [i, when] of ['idle', `${LATE_MS / 1000} s later`].entries()) {
  console.log(
    `  by kind of memory, ${when} (MiB): the empty project (idle); ${PAGES} x ${LAYERS}; ${LARGER_PAGES} x ${LAYERS}; ` +
      `what a layer adds = (${LARGER_PAGES} x ${LAYERS} - ${PAGES} x ${LAYERS}) / ${added}; ` +
      `what opening costs once = ${PAGES} x ${LAYERS} - ${PAGES * LAYERS} x what a layer adds - the empty project`,
  );
  for (const [name, of] of KINDS) {
    const [e, a, b] = [of(empty), of(opened[i]), of(larger[i])];
    if (e === null || a === null || b === null) {
      console.log(`    ${name.padEnd(38)} not found`);
      continue;
    }
    const each = (b - a) / added;
    console.log(
      `    ${name.padEnd(38)} ${e.toFixed(0).padStart(5)} ${a.toFixed(0).padStart(6)} ${b.toFixed(0).padStart(6)}` +
        `   a layer ${each.toFixed(2).padStart(6)}   once ${(a - PAGES * LAYERS * each - e).toFixed(0).padStart(5)}`,
    );
  }
}
rmSync(work, { recursive: true, force: true });
