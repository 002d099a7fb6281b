// Input and view in the real program: the text box keeps the keyboard, a click that closes a
// menu only closes it, an unchanged cell is no edit, the shape options leave the sheet where
// it is, a reordered shot list stays in view, an undone layer deletion shows at once, and the
// operations the user waits on (undo of a page deletion, Save As, opening) run under the busy
// overlay.

import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { sleep, until } from './lib/app.mjs';
import {
  CONTROL,
  ROW1_PICTURE,
  ROW3_PICTURE,
  SHIFT,
  chord,
  click,
  cutSlots,
  isDirty,
  layerDigests,
  pointerPath,
  stagePoint,
  stroke,
  withEditor,
} from './lib/editor.mjs';

const ROW1_SCENE = { x: 47 / 595.28, y: 173 / 841.89 };

/** Types text through WebDriver key actions, as a keyboard would. */
async function type(session, text) {
  const actions = [...text].flatMap((value) => [
    { type: 'keyDown', value },
    { type: 'keyUp', value },
  ]);
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'typing', actions }] });
  await session.command('DELETE', '/actions');
}

/** Starts recording every label the busy overlay shows. */
function watchBusy(session) {
  return session.execute(`window.__busySeen = [];
    const note = () => { const el = document.querySelector('.lt-busy'); if (el) window.__busySeen.push(el.textContent); };
    window.__busyWatch?.disconnect();
    window.__busyWatch = new MutationObserver(note);
    window.__busyWatch.observe(document.body, { childList: true, subtree: true, characterData: true });`);
}
const busySeen = (session) => session.execute(`return window.__busySeen`);
const layerCount = (session) => session.execute(`return document.querySelectorAll('.tp-layer').length`);

test('the text box keeps the keyboard, and clicks and cells that change nothing are no edit', async () => {
  await withEditor(async ({ session, screenshot }) => {
    // T, a click on the sheet, then "ebq1": the letters go into the box, not to the tool keys.
    await chord(session, 't');
    await pointerPath(session, [await stagePoint(session, ROW3_PICTURE)]);
    await until('the text box', () =>
      session.execute(`return !!document.querySelector('.lt-stagecol textarea')`),
    );
    await type(session, 'ebq1');
    assert.equal(
      await session.execute(`return document.querySelector('.lt-stagecol textarea').value`),
      'ebq1',
    );
    assert.equal(await session.execute(`return document.activeElement?.tagName`), 'TEXTAREA');
    await screenshot('text-box-typed');
    await chord(session, '\uE00C');
    await until(
      'the box closed by Escape',
      async () => !(await session.execute(`return !!document.querySelector('.lt-stagecol textarea')`)),
    );
    // Still the text tool: the next click opens a box again.
    await pointerPath(session, [await stagePoint(session, ROW3_PICTURE)]);
    await until('a second text box', () =>
      session.execute(`return !!document.querySelector('.lt-stagecol textarea')`),
    );
    await chord(session, '\uE00C');
    assert.equal(await isDirty(session), false, 'nothing was stamped');

    // A click on the sheet that closes an open menu only closes it.
    await chord(session, 'b');
    await click(session, '.mb-bar .mb-label', 0);
    await until('the open menu', () => session.execute(`return !!document.querySelector('.mb-drop')`));
    await pointerPath(session, [await stagePoint(session, ROW1_PICTURE)]);
    await until(
      'the menu closed',
      async () => !(await session.execute(`return !!document.querySelector('.mb-drop')`)),
    );
    await sleep(700);
    assert.equal(await isDirty(session), false, 'the closing click drew nothing');
    assert.deepEqual(await cutSlots(session), []);

    // A cell editor opened by a tap and left without typing: no edit.
    await pointerPath(session, [await stagePoint(session, ROW1_SCENE)]);
    await until('the cell editor', () =>
      session.execute(`return !!document.querySelector('.lt-stagecol textarea[aria-label="scene"]')`),
    );
    const tab =
      await session.execute(`const r = document.querySelectorAll('[role="tab"]')[1].getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
    await pointerPath(session, [tab]);
    await until(
      'the cell editor closed',
      async () => !(await session.execute(`return !!document.querySelector('.lt-stagecol textarea')`)),
    );
    await sleep(300);
    assert.equal(await isDirty(session), false, 'leaving an unchanged cell is no edit');
    assert.deepEqual(await cutSlots(session), []);

    // The shape options appear over the stage; the sheet stays where it was.
    const place = () =>
      session.execute(`const r = document.querySelector('.lt-stagecol canvas[role="img"]').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];`);
    const before = await place();
    await chord(session, 'q');
    await until('the shape options', () =>
      session.execute(`return !!document.querySelector('.lt-stagecol [role="toolbar"]')`),
    );
    await sleep(300);
    assert.deepEqual(await place(), before, 'the option bar does not move the sheet');
    await screenshot('shape-options');
  });
});

test('a reordered shot list stays in view, an undone layer deletion shows at once, and waits run under the busy overlay', async () => {
  await withEditor(async ({ session, screenshot, home, script }) => {
    await stroke(session, ROW1_PICTURE);
    await stroke(session, ROW3_PICTURE);
    await until('two cuts', async () => JSON.stringify(await cutSlots(session)) === '[0,2]');

    // Drag the first cut below the second in the shot list.
    await chord(session, SHIFT, '2');
    await until('the shot list', () =>
      session.execute(`return document.querySelectorAll('.sl-grip').length === 2`),
    );
    const grips = await session.execute(`return [...document.querySelectorAll('.sl-grip')].map((g) => {
      const r = g.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; })`);
    const [from, to] = grips;
    await pointerPath(session, [
      from,
      { x: from.x, y: from.y + 8 },
      { x: to.x, y: (from.y + to.y) / 2 },
      { x: to.x, y: to.y + 4 },
    ]);
    await until(
      'the cuts reordered',
      async () =>
        JSON.stringify(await cutSlots(session)) === '[1,2]' &&
        !(await session.execute(`return !!document.querySelector('.lt-hold')`)),
    );
    await sleep(300);
    assert.equal(
      await session.execute(`return !!document.querySelector('.lt-stagecol')`),
      false,
      'still the shot list',
    );
    assert.deepEqual(
      await session.execute(
        `return [...document.querySelectorAll('.sl-row')].map((r) => r.classList.contains('selected'))`,
      ),
      [false, true],
      'the target row is selected',
    );
    await screenshot('shot-list-reordered');
    await chord(session, SHIFT, '1');
    await until('the sheet', () => session.execute(`return !!document.querySelector('.lt-stagecol')`));
    await sleep(300);

    // A layer with ink, deleted after the question, then Ctrl+Z: it is back in the list at once.
    await click(session, '[role="tab"]', 1);
    await until('the layer list', async () => (await layerCount(session)) === 1);
    await session.execute(
      `document.querySelector('.tp-layer').parentElement.querySelector(':scope > button.tp-btn').click()`,
    );
    await until('a second layer', async () => (await layerCount(session)) === 2);
    await stroke(session, ROW1_PICTURE);
    const drawn = await layerDigests(session);
    // The host answers the script's questions in order, counting from the start of the run.
    const answers = [{ kind: 'confirm', answer: true }];
    writeFileSync(script, JSON.stringify(answers));
    await session.execute(
      `document.querySelector('.tp-layer.active button[aria-label]:last-of-type').click()`,
    );
    await until('the layer deleted', async () => (await layerCount(session)) === 1);
    await chord(session, CONTROL, 'z');
    await until('the layer back in the list', async () => (await layerCount(session)) === 2, 5_000);
    const back = await layerDigests(session);
    assert.deepEqual(back, drawn, 'the layer came back with its pixels');
    await screenshot('layer-undo');

    // Page 2 deleted and brought back: the undo runs under the busy overlay.
    await click(session, '[role="tab"]', 2);
    await until('the page strip', () =>
      session.execute(`return !!document.querySelector('.tp-strip > .tp-btn')`),
    );
    await click(session, '.tp-strip > .tp-btn');
    await until(
      'a second page',
      async () =>
        (await session.execute(`return document.querySelectorAll('.tp-thumbs .tp-thumb').length`)) === 2,
    );
    await stroke(session, ROW3_PICTURE);
    answers.push({ kind: 'confirm', answer: true });
    writeFileSync(script, JSON.stringify(answers));
    await session.execute(`[...document.querySelectorAll('.tp-thumb-del')].at(-1).click()`);
    await until(
      'one page',
      async () =>
        (await session.execute(`return document.querySelectorAll('.tp-thumbs .tp-thumb').length`)) === 1,
    );
    await watchBusy(session);
    await chord(session, CONTROL, 'z');
    await until(
      'page 2 back',
      async () =>
        (await session.execute(`return document.querySelectorAll('.tp-thumbs .tp-thumb').length`)) === 2,
    );
    await until(
      'the overlay gone',
      async () => !(await session.execute(`return !!document.querySelector('.lt-busy')`)),
    );
    assert.ok((await busySeen(session)).includes('Undoing'), 'the undo showed the busy overlay');

    // Save As into a new folder runs under the busy overlay too.
    answers.push({ kind: 'save', answer: join(home.root, 'Board') });
    writeFileSync(script, JSON.stringify(answers));
    await watchBusy(session);
    await chord(session, CONTROL, SHIFT, 's');
    await until('the saved manifest', () => existsSync(join(home.root, 'Board', 'Board.tspl')), 30_000);
    await until(
      'the overlay gone',
      async () => !(await session.execute(`return !!document.querySelector('.lt-busy')`)),
    );
    assert.ok(
      (await busySeen(session)).some((label) => label.startsWith('Saving')),
      'the save showed the busy overlay',
    );

    // Opening it again: the pictures load under the overlay.
    answers.push({ kind: 'open', answer: join(home.root, 'Board', 'Board.tspl') });
    writeFileSync(script, JSON.stringify(answers));
    await watchBusy(session);
    await chord(session, CONTROL, 'o');
    await until(
      'the overlay shown and gone',
      async () =>
        (await busySeen(session)).length > 0 &&
        !(await session.execute(`return !!document.querySelector('.lt-busy')`)),
    );
    const seen = await busySeen(session);
    assert.ok(
      seen.some((label) => label.startsWith('Opening ')),
      `the open showed the busy overlay: ${JSON.stringify(seen)}`,
    );
  });
});
