// The editor in the real program: drawing makes a cut, pages are added, rows move and come
// back with undo, and Exit asks first and ends the program only after the running row move.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { freshHome, invoke, waitForPage, withApp } from './lib/app.mjs';

// The centre of row 1's picture cell and of the cut-number column, as fractions of the A4 page.
const PAGE_PX = { w: 4762, h: 6735 };
const ROW1_PICTURE = { x: 222 / 595.28, y: 173 / 841.89 };
const STAGE_MARGIN = 0.94;
const STAGE_SCROLLBAR = 14;
const STAGE_FOOTER = 22;

function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}

async function until(what, test, timeoutMs = 20_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await test()) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** The viewport point of a page fraction on the freshly fitted sheet stage. */
async function stagePoint(session, fraction) {
  const box = await session.execute(`const el = document.querySelector('.lt-stagecol canvas[role="img"]').parentElement;
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, w: el.clientWidth - ${STAGE_SCROLLBAR}, h: el.clientHeight - ${STAGE_FOOTER} };`);
  const scale = Math.min(box.w / PAGE_PX.w, box.h / PAGE_PX.h) * STAGE_MARGIN;
  const camX = (PAGE_PX.w - box.w / scale) / 2;
  const camY = (PAGE_PX.h - box.h / scale) / 2;
  return {
    x: Math.round(box.left + (fraction.x * PAGE_PX.w - camX) * scale),
    y: Math.round(box.top + (fraction.y * PAGE_PX.h - camY) * scale),
  };
}

/** A pointer gesture through WebDriver actions along the given viewport points. */
function pointerPath(session, points) {
  const [first, ...rest] = points;
  const actions = [
    { type: 'pointerMove', duration: 0, origin: 'viewport', x: first.x, y: first.y },
    { type: 'pointerDown', button: 0 },
    ...rest.map((p) => ({ type: 'pointerMove', duration: 40, origin: 'viewport', x: p.x, y: p.y })),
    { type: 'pointerUp', button: 0 },
  ];
  return session.command('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'pen', parameters: { pointerType: 'mouse' }, actions }],
  });
}

/** Presses one key chord through WebDriver actions. */
async function chord(session, ...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions: [...down, ...up] }] });
  await session.command('DELETE', '/actions');
}

const SHIFT = '\uE008';
const CONTROL = '\uE009';

const text = (session, selector) =>
  session.execute(`const el = document.querySelector(arguments[0]); return el ? el.textContent : null;`, selector);
const click = (session, selector, index = 0) =>
  session.execute(
    `const el = document.querySelectorAll(arguments[0])[arguments[1]]; if (!el) return false; el.click(); return true;`,
    selector,
    index,
  );

/** Selects row 1 with the select tool and shows the cut tab of the side panel. */
async function selectRow1(session, point) {
  await chord(session, 'v');
  await pointerPath(session, [point]);
  await click(session, '[role="tab"]', 0);
  await until('the row buttons', async () => (await session.execute(`return document.querySelectorAll('.tp-grid2 .tp-btn').length`)) === 4);
}

/** Starts the program with scripted dialogs; answers the paths of the script and its log. */
function dialogHome() {
  const home = freshHome();
  const script = join(home.root, 'dialogs.json');
  const log = join(home.root, 'dialogs.log');
  writeFileSync(script, '[]');
  return { home, script, log, env: { TESSAPLAN_DIALOG_SCRIPT: script, TESSAPLAN_DIALOG_LOG: log, LANG: 'en_US.UTF-8' } };
}

/** Waits for the editor's sheet after start-up. */
async function editorReady(session) {
  await waitForPage(session);
  await until('the editor', async () => session.execute(`return !!document.querySelector('.lt-app canvas[role="img"]')`));
  await sleep(500);
}

/** A short brush stroke across row 1's picture cell; answers the cell's centre. */
async function strokeRow1(session) {
  const picture = await stagePoint(session, ROW1_PICTURE);
  const stroke = [-40, -20, 0, 20, 40].map((dx, i) => ({ x: picture.x + dx, y: picture.y + (i % 2 ? 6 : -6) }));
  await pointerPath(session, stroke);
  await until('the dirty dot', async () => session.execute(`return !!document.querySelector('.lt-dirty')`));
  return picture;
}

test('drawing makes CUT001, pages are added, and a moved row comes back with undo', async () => {
  const { home, env } = dialogHome();
  await withApp(
    { home, extraEnv: env },
    async ({ session, screenshot }) => {
      await editorReady(session);
      const picture = await strokeRow1(session);
      await until('the cut in the side panel', async () => (await text(session, '.tp-cut-no')) === '001');
      await screenshot('editor-sheet');

      await chord(session, SHIFT, '2');
      await until('CUT001 in the shot list', async () => (await text(session, '.sl-cutno')) === '001');
      await screenshot('editor-shotlist');
      await chord(session, SHIFT, '3');
      await until('the timeline view', async () => (await session.execute(`return !!document.querySelector('.lt-timeline')`)));
      await screenshot('editor-timeline');
      await chord(session, SHIFT, '1');
      await until('the sheet again', async () => (await session.execute(`return !!document.querySelector('.lt-stagecol')`)));

      await click(session, '[role="tab"]', 2);
      await until('the page strip', async () => (await session.execute(`return !!document.querySelector('.tp-strip > .tp-btn')`)));
      await click(session, '.tp-strip > .tp-btn');
      await until('a second page', async () => (await session.execute(`return document.querySelectorAll('.tp-thumbs .tp-thumb').length`)) === 2);
      await click(session, '.tp-thumbs .tp-thumb', 0);
      await sleep(300);

      // Row 1 below row 3: two steps down, then two undos.
      await selectRow1(session, picture);
      assert.equal(await text(session, '.tp-cut-no'), '001');
      for (let step = 0; step < 2; step += 1) {
        await click(session, '.tp-grid2 .tp-btn', 1);
        await until('the row move', async () => (await session.execute(`return !document.querySelector('.lt-hold')`)));
        await sleep(200);
      }
      assert.equal(await text(session, '.tp-cut-no'), '001', 'the selection follows the cut to row 3');
      await selectRow1(session, picture);
      assert.equal(await text(session, '.tp-cut-no'), '\u2014', 'row 1 is empty after the move');
      await chord(session, CONTROL, 'z');
      await chord(session, CONTROL, 'z');
      await sleep(1000);
      await selectRow1(session, picture);
      assert.equal(await text(session, '.tp-cut-no'), '001', 'undo brought the cut back to row 1');

    },
  );
});

test('Exit with unsaved changes asks first and ends the program only after the running row move', async (t) => {
  const { home, script, log, env } = dialogHome();
  await withApp({ home, extraEnv: env }, async ({ session }) => {
    await editorReady(session);
    writeFileSync(script, JSON.stringify([{ kind: 'confirm', answer: false }]));
    const probe = await invoke(session, 'confirm_dialog', { message: 'probe' });
    if (!probe.ok) {
      t.skip(`the host cannot ask yet: ${probe.error}`);
      return;
    }
    const picture = await strokeRow1(session);
    await selectRow1(session, picture);

    // Exit while a row move runs: the question first, and the program ends only after the move.
    // The bridge is frozen, so the page's last state is read by polling until the program is gone.
    // The script's first entry answered the probe.
    writeFileSync(script, JSON.stringify([{ kind: 'confirm', answer: false }, { kind: 'confirm', answer: true }]));
    await session.execute(`window.__e2e = [];
      new MutationObserver(() => {
        const held = !!document.querySelector('.lt-hold');
        const last = window.__e2e.at(-1);
        if (held && !last) window.__e2e.push({ event: 'hold-on', at: Date.now() });
        if (!held && last && last.event === 'hold-on') window.__e2e.push({ event: 'hold-off', at: Date.now() });
      }).observe(document.body, { childList: true, subtree: true });
      document.querySelectorAll('.tp-grid2 .tp-btn')[1].click();
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'q', code: 'KeyQ', ctrlKey: true, bubbles: true, cancelable: true }));`);
    let seen = [];
    let gone = false;
    for (const end = Date.now() + 15_000; Date.now() < end && !gone; ) {
      try {
        seen = await session.execute('return window.__e2e');
      } catch {
        gone = true;
      }
    }
    assert.ok(gone, 'the program ended');
    assert.deepEqual(
      seen.map((e) => e.event),
      ['hold-on', 'hold-off'],
      'the row move had finished when the program ended',
    );
    const asked = readFileSync(log, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
    const question = asked.at(-1);
    assert.equal(question.kind, 'confirm');
    assert.equal(question.message, 'Exit Tessaplan?\nUnsaved changes will be lost.');
    assert.ok(question.timeMs >= seen[0].at, 'Exit asked while the row move was held');
  });
});
