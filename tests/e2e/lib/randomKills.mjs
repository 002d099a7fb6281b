// Kills at random moments of a large save in the real program: a project of many full-page
// layers is saved with Save As over another project's folder (so every layer is written and
// the folder holds old content), and the program is killed with SIGKILL at a random delay
// after the save began. Whatever the moment, the folder must hold the old project or the new
// one whole. Shared by the short end-to-end run and the long one in bench/.

import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { freshHome, launch, scriptedDialogs, sleep, until } from './app.mjs';
import { CONTROL, ROW1_PICTURE, SHIFT, chord, editorReady, isClean, stroke } from './editor.mjs';
import { crash, folderFiles, loggedSteps, openedLayers, pngIntact, sha } from './killPoints.mjs';
import { writeProject } from './projectFiles.mjs';

const NAME = 'Large';

const manifestIn = (dir) => join(dir, `${NAME}.tspl`);

/** The files a manifest names with their sha, read from `dir`. */
function namedFiles(dir, manifest) {
  const out = {};
  for (const rel of Object.values(manifest.layerFiles)) out[rel] = sha(readFileSync(join(dir, rel)));
  return out;
}

/**
 * One run: opens the source, draws a stroke and saves it as the target folder's project, with
 * `kill(stepsDir)` deciding when (if at all) the program is killed. Answers the run's folders.
 */
async function saveAsRun(setup, tag, kill) {
  const root = join(setup.work, tag);
  const source = join(root, 'source');
  const target = join(root, 'target', NAME);
  cpSync(setup.source, source, { recursive: true });
  cpSync(setup.target, target, { recursive: true });
  const steps = join(root, 'steps');
  mkdirSync(steps, { recursive: true });
  const home = freshHome(join(root, 'home'));
  const dialogs = scriptedDialogs(home.root);
  dialogs.answer([
    { kind: 'save', answer: target },
    { kind: 'confirm', answer: true },
  ]);
  const app = await launch({
    home,
    extraEnv: { LANG: 'en_US.UTF-8', ...dialogs.env, TESSAPLAN_TEST_STEPS: steps },
    args: [manifestIn(source)],
  });
  try {
    await editorReady(app.session);
    await openedLayers(app.session, setup.layers);
    await stroke(app.session, ROW1_PICTURE);
    await chord(app.session, CONTROL, SHIFT, 'S');
    await until('the save to begin', () => loggedSteps(steps).some((s) => s.what === 'save_begin'), 60_000);
    const begun = Date.now();
    await kill({ app, steps, begun });
  } finally {
    await app.stop();
  }
  return { source, target, steps };
}

/**
 * Writes the two projects and measures one whole save. `pages` pages of `layers` layers each;
 * answers the setup the runs share.
 */
export async function prepareLargeSave(work, { pages = 6, layers = 2 } = {}) {
  const setup = { work, layers: pages * layers, source: join(work, 'source'), target: join(work, 'target') };
  writeProject(setup.source, NAME, [30, 60, 200], { pages, layers });
  writeProject(setup.target, NAME, [200, 40, 40], { pages, layers });
  setup.oldManifest = readFileSync(manifestIn(setup.target), 'utf8');
  setup.oldFiles = namedFiles(setup.target, JSON.parse(setup.oldManifest));
  setup.sourceFiles = folderFiles(setup.source);

  const run = await saveAsRun(setup, 'reference', async ({ app, steps, begun }) => {
    await until(
      'the save',
      async () => loggedSteps(steps).some((s) => s.what === 'save_commit') && (await isClean(app.session)),
      300_000,
    );
    setup.saveMs = Date.now() - begun;
  });
  setup.steps = loggedSteps(run.steps).filter((s) => s.kind === 'save').length;
  setup.newManifest = JSON.parse(readFileSync(manifestIn(run.target), 'utf8'));
  setup.newFiles = namedFiles(run.target, setup.newManifest);
  assert.notDeepEqual(setup.newManifest.layerFiles, JSON.parse(setup.oldManifest).layerFiles);
  return setup;
}

/**
 * Kills a save at `delayMs` after it began and judges the target folder: answers "old" or
 * "new" (each whole), and throws with what is wrong otherwise. An error of the run itself,
 * before anything was judged, carries `notJudged`.
 */
export async function killSaveAfter(setup, tag, delayMs) {
  let run;
  try {
    run = await saveAsRun(setup, tag, async ({ app, begun }) => {
      await sleep(Math.max(0, begun + delayMs - Date.now()));
      await crash(app);
    });
  } catch (error) {
    // The run itself failed (a start, the driver, the stroke): nothing on disk was judged.
    error.notJudged = true;
    throw error;
  }
  const { source, target } = run;
  const where = `killed ${delayMs} ms into the save (${tag})`;
  assert.deepEqual(folderFiles(source), setup.sourceFiles, `${where}: the source project is untouched`);
  const text = readFileSync(manifestIn(target), 'utf8');
  const state = text === setup.oldManifest ? 'old' : 'new';
  const manifest = JSON.parse(text);
  if (state === 'new') {
    assert.deepEqual(
      manifest.layerFiles,
      setup.newManifest.layerFiles,
      `${where}: the manifest is neither old nor new`,
    );
    assert.deepEqual(
      manifest.sheet,
      setup.newManifest.sheet,
      `${where}: the manifest is neither old nor new`,
    );
  }
  const expected = state === 'old' ? setup.oldFiles : setup.newFiles;
  for (const rel of Object.values(manifest.layerFiles)) {
    assert.ok(
      existsSync(join(target, rel)),
      `${where}: the ${state} manifest names ${rel}, which is missing`,
    );
    const bytes = readFileSync(join(target, rel));
    assert.equal(sha(bytes), expected[rel], `${where}: ${rel} is not the ${state} content`);
    assert.ok(pngIntact(bytes), `${where}: ${rel} is no whole PNG`);
  }
  return state;
}
