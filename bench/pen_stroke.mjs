// The pen in the real program at K=8, on a page with four inked layers, at the fitted view
// and at 100 % zoom: the page's main-thread time per frame while a 400-point stroke is
// drawn (one pointer move per frame: the event, the stage's frame and the page's
// rendering), the same for the pointer hovering along the same path (the baseline), and
// the frames after the pen is released.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { until, withApp } from '../tests/e2e/lib/app.mjs';
import { editorReady, stageSettled } from '../tests/e2e/lib/editor.mjs';
import { PAGE_PX, writeProject } from '../tests/e2e/lib/projectFiles.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 3);
const POINTS = 400;
const FRAME_MS = 1000 / 60;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const min = (values) => Math.min(...values);
const p99 = (values) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * 0.99))];

// Sends one pointer event per animation frame along the path (pressed or hovering) and
// times each frame: the page's scripts (the event's handlers and every other animation
// callback of the frame, the stage's drawing among them) and the whole frame, from its
// first animation callback to the task after its rendering. The frames after the last
// point time the release.
const DRIVE = `const [points, pressed, after] = arguments;
  const done = arguments[arguments.length - 1];
  const canvas = document.querySelector('.lt-stagecol canvas[role="img"]');
  const send = (type, p, buttons) => canvas.dispatchEvent(new PointerEvent(type, {
    bubbles: true, cancelable: true, composed: true, clientX: p.x, clientY: p.y,
    button: type === 'pointermove' ? -1 : 0, buttons, pointerId: 1, pointerType: 'mouse', isPrimary: true,
  }));
  const raf = window.requestAnimationFrame;
  const frames = [];
  let current = null;
  window.requestAnimationFrame = (cb) => raf.call(window, (t) => {
    const t0 = performance.now();
    try { cb(t); } finally { if (current) current.script += performance.now() - t0; }
  });
  const channel = new MessageChannel();
  channel.port1.onmessage = (e) => {
    const f = frames[e.data];
    f.whole = performance.now() - f.start;
  };
  let i = 0;
  const step = () => {
    const start = performance.now();
    if (i > points.length + after) {
      window.requestAnimationFrame = raf;
      setTimeout(() => { channel.port1.close(); done(frames); }, 100);
      return;
    }
    raf.call(window, step);
    const f = { what: i < points.length ? 'stroke' : i === points.length ? 'release' : 'after', start, script: 0 };
    current = f;
    if (i === 0 && pressed) send('pointerdown', points[0], 1);
    else if (i < points.length) send('pointermove', points[i], pressed ? 1 : 0);
    else if (i === points.length && pressed) send('pointerup', points[points.length - 1], 0);
    f.script += performance.now() - start;
    i += 1;
    frames.push(f);
    channel.port2.postMessage(frames.length - 1);
  };
  raf.call(window, step);`;

// The stage's box in client pixels and the camera's page point at its top-left and scale,
// from the footer's zoom field and the fitted or centred view.
const STAGE = `const canvas = document.querySelector('.lt-stagecol canvas[role="img"]');
  const r = canvas.getBoundingClientRect();
  return { left: r.left, top: r.top, w: r.width, h: r.height };`;

// A zig-zag of POINTS points over the middle of the stage (inside the page at both zooms):
// at the fitted view it crosses most of the page, at 100 % most of the stage.
function path(box, share) {
  const x0 = box.left + box.w * (0.5 - share / 2);
  const y0 = box.top + box.h * (0.5 - share / 2);
  const w = box.w * share;
  const h = box.h * share;
  return Array.from({ length: POINTS }, (_, i) => {
    const u = i / (POINTS - 1);
    return { x: x0 + w * u, y: y0 + h * (0.5 + 0.5 * Math.sin(u * Math.PI * 6)) * 0.9 + h * 0.05 * u };
  });
}

async function zoomTo(session, percent) {
  await session.execute(
    `const f = document.querySelector('.lt-stagecol input[aria-label]'); f.focus(); f.select();`,
  );
  const keys = [...String(percent), '\uE007'];
  await session.command('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keys',
        actions: keys.flatMap((value) => [
          { type: 'keyDown', value },
          { type: 'keyUp', value },
        ]),
      },
    ],
  });
  await session.command('DELETE', '/actions');
  await until(`${percent} % zoom`, async () =>
    (
      await session.execute(`return document.querySelector('.lt-stagecol input[aria-label]').value`)
    ).startsWith(String(percent)),
  );
  await stageSettled(session);
}

const work = mkdtempSync(join(tmpdir(), 'tessaplan-bench-pen-'));
try {
  const project = writeProject(join(work, 'Pen'), 'Pen', [0, 0, 0], { pages: 1, layers: 4 });
  await withApp({ args: [project] }, async ({ session }) => {
    await editorReady(session);
    await until(
      'the page sharp',
      () => session.execute('return !!window.__tsplPageLive && window.__tsplPageLive(0)'),
      300_000,
    );
    await stageSettled(session);
    for (const [view, percent, share] of [
      ['fit', null, 0.7],
      ['100 %', 100, 0.8],
    ]) {
      if (percent) await zoomTo(session, percent);
      const box = await session.execute(STAGE);
      const points = path(box, share);
      const runs = [];
      for (let run = 0; run < RUNS; run += 1) {
        const hover = await session.executeAsync(DRIVE, points, false, 0);
        const pen = await session.executeAsync(DRIVE, points, true, 30);
        await stageSettled(session);
        const of = (frames, what, k) =>
          frames.filter((f) => f.what === what && f.whole !== undefined).map((f) => f[k]);
        runs.push({
          hover: p99(of(hover, 'stroke', 'script')),
          hoverWhole: p99(of(hover, 'stroke', 'whole')),
          median: median(of(pen, 'stroke', 'script')),
          p99: p99(of(pen, 'stroke', 'script')),
          p99Whole: p99(of(pen, 'stroke', 'whole')),
          release: of(pen, 'release', 'whole')[0],
          releaseScript: of(pen, 'release', 'script')[0],
          after: Math.max(...of(pen, 'after', 'whole')),
        });
      }
      const col = (k) => runs.map((r) => r[k]);
      const fmt = (k) => `${median(col(k)).toFixed(1)} (${min(col(k)).toFixed(1)})`;
      console.log(
        `pen at K=8 (${PAGE_PX.w} × ${PAGE_PX.h}, 4 inked layers), ${view}, ${POINTS}-point stroke, median (min) of ${RUNS} runs: ` +
          `scripts per frame p99 ${fmt('p99')} ms = ${(median(col('p99')) / FRAME_MS).toFixed(2)} frames (goal ≤ 0.25), median ${fmt('median')} ms; ` +
          `hovering the same path p99 ${fmt('hover')} ms; whole frame with the page's rendering p99 ${fmt('p99Whole')} ms (hovering ${fmt('hoverWhole')} ms)`,
      );
      console.log(
        `  release: its frame ${fmt('release')} ms = ${(median(col('release')) / FRAME_MS).toFixed(2)} frames (goal ≤ 1), scripts ${fmt('releaseScript')} ms; ` +
          `longest of the 30 frames after it ${fmt('after')} ms (runs: ${col('release')
            .map((v) => v.toFixed(0))
            .join(', ')})`,
      );
    }
  });
} finally {
  rmSync(work, { recursive: true, force: true });
}
