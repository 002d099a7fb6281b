// Opening a large project in the real program: it becomes current with its first page while
// the other pages load, and nothing done meanwhile (a stroke and a save, opening another
// project, quitting) loses or mixes a picture.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { freshHome, until } from './lib/app.mjs';
import {
  CONTROL,
  ROW1_PICTURE,
  chord,
  isClean,
  layersReadBack,
  stroke,
  text,
  withEditor,
} from './lib/editor.mjs';
import { writeProject } from './lib/projectFiles.mjs';

const PAGES = 20;
const LAYERS = 4;
// Bounds for a loaded machine, not speed measures.
const OPEN_MS = 120_000;
const LOADED_MS = 300_000;

const loadingSign = (session) => text(session, '.lt-pages-loading');
const projectName = (session) => text(session, '.lt-projname');

/** The picture bytes of every layer of a project folder, by "page/layer", through its manifest. */
function pictures(manifest) {
  const dir = join(manifest, '..');
  const table = JSON.parse(readFileSync(manifest, 'utf8')).layerFiles;
  return Object.fromEntries(Object.entries(table).map(([key, rel]) => [key, readFileSync(join(dir, rel))]));
}

async function openedLoading(session, name) {
  await until(`${name} current`, async () => (await projectName(session)) === name, OPEN_MS);
  return loadingSign(session);
}

/** A home holding a project of PAGES × LAYERS inked layers; answers the home and its manifest. */
function homeWithProject(name, ink = [0, 0, 0], pages = PAGES) {
  const home = freshHome();
  const manifest = writeProject(join(home.root, 'work', name), name, ink, { pages, layers: LAYERS });
  return { home, manifest };
}

test('a stroke on page 1 and a save made while the other pages load keep every picture byte for byte', async () => {
  const { home, manifest } = homeWithProject('Big');
  const before = pictures(manifest);
  await withEditor(
    async ({ session }) => {
      const sign = await openedLoading(session, 'Big');
      if (sign === null) console.log('note: every page was in before the stroke');
      else assert.match(sign, new RegExp(`^Loading pages \\d+ / ${PAGES}$`));

      await stroke(session, ROW1_PICTURE);
      await chord(session, CONTROL, 's');
      await until('the save', () => isClean(session), LOADED_MS);
      assert.equal(await loadingSign(session), null, 'a save ends after every page is in');

      const after = pictures(manifest);
      assert.deepEqual(Object.keys(after).sort(), Object.keys(before).sort());
      const changed = Object.keys(after).filter((key) => !after[key].equals(before[key]));
      assert.equal(changed.length, 1, `one layer changed: ${changed}`);
      assert.match(changed[0], /^page-01\//);
    },
    { home, args: [manifest] },
  );
});

test('opening another project while one loads: the first load stops and nothing of it reaches the second', async () => {
  const { home, manifest } = homeWithProject('Black');
  const other = writeProject(join(home.root, 'work', 'Cyan'), 'Cyan', [0, 190, 255], {
    pages: 3,
    layers: LAYERS,
  });
  await withEditor(
    async ({ session, dialogs }) => {
      if ((await openedLoading(session, 'Black')) === null)
        console.log('note: every page was in before the next open');
      dialogs.answer([{ kind: 'open', answer: other }]);
      await chord(session, CONTROL, 'o');
      await until('Cyan current', async () => (await projectName(session)) === 'Cyan', OPEN_MS);
      await until('every page of Cyan in', async () => (await loadingSign(session)) === null, LOADED_MS);
      const digests = await layersReadBack(session, 'the layers of Cyan', (d) => Object.keys(d).length > 0);

      // The same project opened again, alone, reads back the same. The script counts the
      // answers used from its start.
      dialogs.answer([
        { kind: 'open', answer: other },
        { kind: 'open', answer: other },
      ]);
      await chord(session, CONTROL, 'o');
      await until('the second open', async () => dialogs.asked().length === 2, OPEN_MS);
      await until('Cyan loaded again', async () => (await loadingSign(session)) === null, LOADED_MS);
      const again = await layersReadBack(
        session,
        'the layers of Cyan again',
        (d) => Object.keys(d).length > 0,
      );
      assert.deepEqual(digests, again);
      assert.equal(Object.keys(digests).length, 3 * LAYERS);
      assert.deepEqual(
        dialogs.asked().map((q) => q.kind),
        ['open', 'open'],
        'no question or message on the way',
      );
    },
    { home, args: [manifest] },
  );
});

test('quitting while the pages load ends the program at once, asking nothing', async () => {
  const { home, manifest } = homeWithProject('Quit');
  await withEditor(
    async ({ session, program, dialogs }) => {
      if ((await openedLoading(session, 'Quit')) === null)
        console.log('note: every page was in before the quit');
      // The window may be gone before the driver's answer.
      await chord(session, CONTROL, 'q').catch(() => undefined);
      assert.equal(await program.exitCode(OPEN_MS), 0);
      assert.deepEqual(dialogs.asked(), []);
    },
    { home, args: [manifest] },
  );
});
