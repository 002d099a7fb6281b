// Fills, cuts and row moves in the real program: a fill marks only the cell it fills, row
// moves and their undo keep one cut per row, the views agree on the cuts, and an undone move
// gives back every pixel.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { sleep, until } from './lib/app.mjs';
import {
  CONTROL,
  ROW1_DIALOGUE,
  ROW1_PICTURE,
  ROW3_PICTURE,
  SHIFT,
  chord,
  click,
  cutSlots,
  cutsOn,
  layerDigests,
  pointerPath,
  selectRowAt,
  stagePoint,
  stageSettled,
  text,
  withEditor,
} from './lib/editor.mjs';

const held = (session) => session.execute(`return !!document.querySelector('.lt-hold')`);

/** Waits until the cut records settle on the given slots (the ink pass runs 250 ms after a change). */
async function cutsAre(session, slots, what) {
  await cutsOn(session, slots, what);
  await sleep(700);
  assert.deepEqual(await cutSlots(session), slots, what);
}

/** The cut numbers the shot list shows, read in its own view. */
async function shotListNumbers(session) {
  await chord(session, SHIFT, '2');
  await until('the shot list', async () =>
    session.execute(`return !!document.querySelector('.sl-cutno, .sl-empty')`),
  );
  const numbers = await session.execute(
    `return [...document.querySelectorAll('.sl-cutno')].map((el) => el.textContent)`,
  );
  await chord(session, SHIFT, '1');
  await stageSettled(session);
  return numbers;
}

/** Runs one of the cut tab's row buttons and waits for the move to end. */
async function rowButton(session, index) {
  await click(session, '.tp-grid2 .tp-btn', index);
  await until('the row move', async () => !(await held(session)));
}

test('fills mark only their cell, and row moves and their undo keep one cut per row and every pixel', async () => {
  await withEditor(async ({ session, screenshot }) => {
    const row1 = await stagePoint(session, ROW1_PICTURE);

    // One fill in row 3's picture: one cut, on row 3.
    await chord(session, 'g');
    await pointerPath(session, [await stagePoint(session, ROW3_PICTURE)]);
    await cutsAre(session, [2], 'one cut on row 3 after the picture fill');
    assert.equal(await text(session, '.tp-strip-info'), '1 cut / 5 rows');

    // A fill of row 1's Dialogue cell marks that cell, not the Duration cell beside it.
    await chord(session, 'g');
    await pointerPath(session, [await stagePoint(session, ROW1_DIALOGUE)]);
    await cutsAre(session, [0, 2], 'a cut on row 1 after the dialogue fill');
    await selectRowAt(session, row1);
    assert.equal(
      await session.execute(`return document.querySelectorAll('.tp-penmark').length`),
      1,
      'only the Dialogue cell is handwritten',
    );
    await screenshot('rows-filled');
    const before = await layerDigests(session);

    // Insert empty row at row 1, then undo.
    await rowButton(session, 2);
    await cutsAre(session, [1, 3], 'the rows moved down one');
    await chord(session, CONTROL, 'z');
    await cutsAre(session, [0, 2], 'undo moved them back, one cut per row');
    assert.deepEqual(await layerDigests(session), before, 'undo of the inserted row gave back every pixel');
    assert.deepEqual(await shotListNumbers(session), ['001', '002']);
    assert.equal(await text(session, '.tp-strip-info'), '2 cuts / 5 rows');

    // Row 1 moved down twice, then both moves undone.
    await selectRowAt(session, row1);
    await rowButton(session, 1);
    await rowButton(session, 1);
    await cutsAre(session, [1, 2], 'row 1 moved below row 3');
    await chord(session, CONTROL, 'z');
    await until('the first undo', async () => !(await held(session)));
    await chord(session, CONTROL, 'z');
    await cutsAre(session, [0, 2], 'both moves undone');
    assert.deepEqual(await layerDigests(session), before, 'undo of the moves gave back every pixel');
    assert.deepEqual(await shotListNumbers(session), ['001', '002']);
  });
});
