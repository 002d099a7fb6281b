// Time from process start until the window shows what it settles on (for the program: the
// editor with its sheet), for the program and for a minimal WebKitGTK window on a coloured
// custom-scheme page, measured alternately in one run on one Xvfb display. The screen's own
// pixels decide (Xvfb keeps them in a file), not the engine's first draw, which for the
// program comes while the window is still plain grey; that moment is printed beside it.

import { SHOWS, watchStart, withScreen } from './lib/screen.mjs';

const [program, baseline] = [process.env.TESSAPLAN_BIN, process.env.MINIMAL_WEBVIEW_BIN];
const RUNS = Number(process.env.BENCH_RUNS || 5);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const min = (values) => Math.min(...values);

await withScreen(async ({ file, env }) => {
  // One warm-up of each finds what its window settles on, and warms the system's caches for both.
  const references = {
    program: await watchStart(program, env, file, { shows: SHOWS.program }),
    baseline: await watchStart(baseline, env, file, { shows: SHOWS.baseline }),
  };
  const times = { program: [], baseline: [] };
  for (let i = 0; i < RUNS; i += 1) {
    for (const which of ['program', 'baseline'])
      times[which].push(
        await watchStart(which === 'program' ? program : baseline, env, file, {
          reference: references[which],
        }),
      );
  }
  const shown = (which) => times[which].map((t) => t.shownMs);
  const engine = (which) => times[which].map((t) => t.engineMs);
  const [p, b] = [median(shown('program')), median(shown('baseline'))];
  console.log(
    `window on screen, median (min) of ${RUNS}: program with its sheet ${p.toFixed(0)} (${min(shown('program')).toFixed(0)}) ms, ` +
      `minimal WebKitGTK window ${b.toFixed(0)} (${min(shown('baseline')).toFixed(0)}) ms, ratio ${(p / b).toFixed(2)}`,
  );
  const [pe, be] = [median(engine('program')), median(engine('baseline'))];
  console.log(
    `  (engine's first draw: program ${pe.toFixed(0)} ms, minimal window ${be.toFixed(0)} ms, ratio ${(pe / be).toFixed(2)})`,
  );
});
