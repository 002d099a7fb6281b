// The editor in the real program: drawing makes a cut and can be autosaved, pages are added,
// rows move and come back with undo, and Exit asks first and ends the program only after the
// running row move.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { test } from 'node:test';

import { invoke, until } from './lib/app.mjs';
import {
  CONTROL,
  ROW1_PICTURE,
  ROW5_PICTURE,
  SHIFT,
  chord,
  click,
  cutsOn,
  pageShown,
  selectRowAt,
  stroke,
  text,
  withEditor,
} from './lib/editor.mjs';

/** A short brush stroke across row 1's picture cell; answers the cell's centre. */
const strokeRow1 = (session) => stroke(session, ROW1_PICTURE);

test('drawing makes CUT001 and an autosave, pages are added, and a moved row comes back with undo', async () => {
  await withEditor(async ({ session, screenshot }) => {
    const picture = await strokeRow1(session);
    await until('the cut in the side panel', async () => (await text(session, '.tp-cut-no')) === '001');
    await screenshot('editor-sheet');

    const autosaved = await session.executeAsync(`const done = arguments[0];
        window.__tsplAutosaveNow().then(done, (e) => done('failed: ' + e));`);
    assert.match(autosaved, /Auto Saves[\\/]Untitled-01\.bak$/);
    assert.ok(existsSync(autosaved), 'the autosave is on disk');
    await until('the autosave time on the project name', async () =>
      /Autosaved \d\d:\d\d$/.test(
        await session.execute(`return document.querySelector('.lt-projname').title`),
      ),
    );

    await chord(session, SHIFT, '2');
    await until('CUT001 in the shot list', async () => (await text(session, '.sl-cutno')) === '001');
    await screenshot('editor-shotlist');
    await chord(session, SHIFT, '3');
    await until(
      'the timeline view',
      async () => await session.execute(`return !!document.querySelector('.lt-timeline')`),
    );
    await screenshot('editor-timeline');
    await chord(session, SHIFT, '1');
    await until(
      'the sheet again',
      async () => await session.execute(`return !!document.querySelector('.lt-stagecol')`),
    );

    await click(session, '[role="tab"]', 2);
    await until(
      'the page strip',
      async () => await session.execute(`return !!document.querySelector('.tp-strip > .tp-btn')`),
    );
    await click(session, '.tp-strip > .tp-btn');
    await pageShown(session, 1);
    await click(session, '.tp-thumbs .tp-thumb', 0);
    await pageShown(session, 0);

    // Row 1 below row 3: two steps down, then two undos.
    await selectRowAt(session, picture);
    assert.equal(await text(session, '.tp-cut-no'), '001');
    await cutsOn(session, [0], 'the cut on row 1');
    for (let step = 1; step <= 2; step += 1) {
      await click(session, '.tp-grid2 .tp-btn', 1);
      await cutsOn(session, [step], `the cut moved to row ${step + 1}`);
      await until(
        'the row move to end',
        async () => await session.execute(`return !document.querySelector('.lt-hold')`),
      );
    }
    assert.equal(await text(session, '.tp-cut-no'), '001', 'the selection follows the cut to row 3');
    await selectRowAt(session, picture);
    assert.equal(await text(session, '.tp-cut-no'), '\u2014', 'row 1 is empty after the move');
    await chord(session, CONTROL, 'z');
    await chord(session, CONTROL, 'z');
    await cutsOn(session, [0], 'the cut back on row 1');
    await until(
      'the undo to end',
      async () => await session.execute(`return !document.querySelector('.lt-hold')`),
    );
    await selectRowAt(session, picture);
    assert.equal(await text(session, '.tp-cut-no'), '001', 'undo brought the cut back to row 1');
  });
});

test('Exit with unsaved changes asks first and ends the program only after the running row move', async (t) => {
  await withEditor(async ({ session, script, log }) => {
    writeFileSync(script, JSON.stringify([{ kind: 'confirm', answer: false }]));
    const probe = await invoke(session, 'confirm_dialog', { message: 'probe' });
    if (!probe.ok) {
      t.skip(`the host cannot ask yet: ${probe.error}`);
      return;
    }
    // Ink in row 1 of page 1 and in row 5 of page 3: inserting an empty row at row 1 then moves
    // fourteen rows over three pages, more than the two pages kept live, which takes a while.
    const picture = await strokeRow1(session);
    await click(session, '[role="tab"]', 2);
    for (const pages of [2, 3]) {
      await until('the page strip', async () =>
        session.execute(`return !!document.querySelector('.tp-strip > .tp-btn')`),
      );
      await click(session, '.tp-strip > .tp-btn');
      await pageShown(session, pages - 1);
    }
    await stroke(session, ROW5_PICTURE);
    await cutsOn(session, [0, 14], 'cuts on row 1 of page 1 and row 5 of page 3');
    await click(session, '.tp-thumbs .tp-thumb', 0);
    await pageShown(session, 0);
    await selectRowAt(session, picture);

    // The script's first entry answered the probe. The bridge is frozen, so the page is watched
    // by polling until the program is gone.
    writeFileSync(
      script,
      JSON.stringify([
        { kind: 'confirm', answer: false },
        { kind: 'confirm', answer: true },
      ]),
    );
    // Insert (held while it runs), then its undo and Exit: the lane holds the move and the undo
    // when Exit is answered, so the program must outlive the hold by the length of the undo.
    await session.execute(`const key = (k) => window.dispatchEvent(new KeyboardEvent('keydown',
        { key: k, code: 'Key' + k.toUpperCase(), ctrlKey: true, bubbles: true, cancelable: true }));
      document.querySelectorAll('.tp-grid2 .tp-btn')[2].click();
      key('z');
      key('q');`);
    const polls = [];
    let gone = false;
    for (const end = Date.now() + 30_000; Date.now() < end && !gone;) {
      try {
        polls.push(
          await session.execute(`return { at: Date.now(), held: !!document.querySelector('.lt-hold') }`),
        );
      } catch {
        gone = true;
      }
    }
    assert.ok(gone, 'the program ended');
    const asked = readFileSync(log, 'utf8')
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));
    const question = asked.at(-1);
    assert.equal(question.kind, 'confirm');
    assert.equal(question.message, 'Exit Tessaplan?\nUnsaved changes will be lost.');
    assert.equal(question.answer, true);
    assert.ok(
      polls.some((p) => p.held),
      'the move was held while Exit was asked',
    );
    assert.equal(polls.at(-1).held, false, 'the move had finished before the program ended');
  });
});
