// Recovery after a crash in the real program: work drawn and autosaved, the program killed
// with SIGKILL, and the next start bringing every layer back pixel for pixel, for a project
// that was never saved (offered at start, or picked in the Open dialog) and for a saved one
// with a newer autosave (offered when its manifest is opened).
//
// Needs a build with test hooks (scripted dialogs) whose page provides the open and save
// roads and the layer read-back `__tsplLayerDigests`.

import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readdirSync, rmSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';

import { freshHome, launch, scriptedDialogs, until } from './lib/app.mjs';
import {
  CONTROL,
  ROW1_PICTURE,
  ROW5_PICTURE,
  chord,
  click,
  editorReady,
  pageShown,
  stroke,
} from './lib/editor.mjs';

const APP_DATA = 'com.mirel.tessaplan';

const count = (session, selector) =>
  session.execute(`return document.querySelectorAll(arguments[0]).length`, selector);

/** Adds a page at the end of the sheet; the new page becomes the one shown. */
async function addPage(session) {
  await click(session, '[role="tab"]', 2);
  await until(
    'the page strip',
    async () => session.execute(`return !!document.querySelector('.tp-strip > .tp-btn')`),
    10_000,
  );
  const before = await count(session, '.tp-thumbs .tp-thumb');
  await click(session, '.tp-strip > .tp-btn');
  await pageShown(session, before);
}

function autosaveNow(session) {
  return session.executeAsync(`const done = arguments[0];
    window.__tsplAutosaveNow().then(done, (e) => done('failed: ' + e));`);
}

/** Every layer's pixels in short ("page/layer" → hash and inked count), read from the page's raster store. */
function layerDigests(session) {
  return session.executeAsync(`const done = arguments[0];
    if (typeof window.__tsplLayerDigests !== 'function') { done({ missing: true }); return; }
    window.__tsplLayerDigests().then(done, (e) => done({ failed: String(e) }));`);
}

const inkedLayers = (digests) => Object.values(digests).filter((d) => d.inked > 0).length;

/** Kills the program outright, as a crash would, and waits until it is gone. */
async function crash(app) {
  const pid = app.program.pid();
  assert.ok(pid, 'the program has a process id');
  process.kill(pid, 'SIGKILL');
  assert.equal(await app.program.exitCode(10_000), 128 + 9, 'the program ended by SIGKILL');
}

/** The recorded question whose message starts with `start`, once it has been asked. */
async function question(dialogs, start) {
  let found;
  await until(
    `the question "${start}"`,
    () =>
      (found = dialogs.asked().find((q) => q.kind === 'confirm' && (q.message ?? '').startsWith(start))) !==
      undefined,
    30_000,
  );
  return found;
}

/** Waits until the reopened project's layers read back as `expected`. */
async function sameLayers(session, expected) {
  let last;
  try {
    await until(
      'the recovered layers',
      async () => {
        last = await layerDigests(session);
        return JSON.stringify(last) === JSON.stringify(expected);
      },
      30_000,
    );
  } catch {
    assert.deepEqual(last, expected, 'the recovered layers are the autosaved ones');
  }
}

/**
 * The layer read-back reads the project of the last road the page took; a cancelled Open makes
 * the editor's current project the one it reads, without changing anything.
 */
async function bindLayerReadBack(session, dialogs) {
  dialogs.answer([{ kind: 'open', answer: null }]);
  await chord(session, CONTROL, 'o');
  await until('the cancelled open chooser', () => dialogs.asked().some((q) => q.kind === 'open'), 10_000);
  await until(
    'the open road to end',
    async () => !(await session.execute(`return !!document.querySelector('[aria-busy="true"]')`)),
  );
}

test('a never-saved project comes back after a crash through the offer at start', async () => {
  const home = freshHome();
  const dialogs = scriptedDialogs(home.root);
  const extraEnv = { ...dialogs.env, LANG: 'en_US.UTF-8' };
  let app = null;
  try {
    app = await launch({ home, extraEnv });
    const { session } = app;
    await editorReady(session);
    await bindLayerReadBack(session, dialogs);
    await stroke(session, ROW1_PICTURE);
    await addPage(session);
    await stroke(session, ROW5_PICTURE);

    const bak = await autosaveNow(session);
    const autoSaves = join(home.env.XDG_DATA_HOME, APP_DATA, 'Auto Saves');
    assert.equal(bak, join(autoSaves, 'Untitled-01.bak'));
    assert.ok(existsSync(bak) && statSync(bak).size > 0, 'the autosave is on disk');
    const drawn = await layerDigests(session);
    assert.ok(!drawn.missing && !drawn.failed, `the page reads its layers back: ${JSON.stringify(drawn)}`);
    assert.equal(Object.keys(drawn).length, 2, 'one layer on each of two pages');
    assert.equal(inkedLayers(drawn), 2, 'both layers hold ink');

    await crash(app);
    await app.stop();
    app = null;
    assert.deepEqual(readdirSync(autoSaves), ['Untitled-01.bak'], 'the crash left the autosave alone');

    // The program takes the script's entries in order from its start on.
    dialogs.answer([
      { kind: 'confirm', answer: true },
      { kind: 'save', answer: null },
    ]);
    app = await launch({ home, extraEnv });
    await editorReady(app.session);
    const offer = await question(dialogs, 'There is an autosave of an unsaved project (');
    assert.match(offer.message, /\(\d{1,2}\/\d{1,2} \d\d:\d\d\)\.\nOpen it\?/);
    assert.equal(offer.answer, true);
    await sameLayers(app.session, drawn);
    assert.ok(
      await app.session.execute(`return !!document.querySelector('.lt-dirty')`),
      'the recovered project has unsaved changes',
    );

    // The recovered work has no file yet: Save asks where to put it.
    await chord(app.session, CONTROL, 's');
    await until('the save chooser', () => dialogs.asked().some((q) => q.kind === 'save'), 10_000);
  } finally {
    if (app) await app.stop();
    rmSync(home.root, { recursive: true, force: true });
  }
});

test('an autosave kept aside opens from the Open dialog after the offer at start was declined', async () => {
  const home = freshHome();
  const dialogs = scriptedDialogs(home.root);
  const extraEnv = { ...dialogs.env, LANG: 'en_US.UTF-8' };
  const kept = join(home.root, 'kept', 'Rescued.bak');
  let app = null;
  try {
    app = await launch({ home, extraEnv });
    await editorReady(app.session);
    await bindLayerReadBack(app.session, dialogs);
    await stroke(app.session, ROW1_PICTURE);
    const bak = await autosaveNow(app.session);
    assert.ok(typeof bak === 'string' && existsSync(bak), `the autosave is on disk: ${bak}`);
    const drawn = await layerDigests(app.session);
    assert.equal(inkedLayers(drawn), 1);
    await crash(app);
    await app.stop();
    app = null;
    mkdirSync(dirname(kept));
    copyFileSync(bak, kept);

    // The program takes the script's entries in order from its start on.
    dialogs.answer([
      { kind: 'confirm', answer: false },
      { kind: 'open', answer: kept },
    ]);
    app = await launch({ home, extraEnv });
    await editorReady(app.session);
    await question(dialogs, 'There is an autosave of an unsaved project (');
    await until('the declined autosave gone', () => !existsSync(bak), 10_000);

    await chord(app.session, CONTROL, 'o');
    await sameLayers(app.session, drawn);
    assert.ok(
      await app.session.execute(`return !!document.querySelector('.lt-dirty')`),
      'the opened autosave has unsaved changes',
    );
  } finally {
    if (app) await app.stop();
    rmSync(home.root, { recursive: true, force: true });
  }
});

test('a saved project with a newer autosave comes back with its latest strokes', async () => {
  const home = freshHome();
  const dialogs = scriptedDialogs(home.root);
  const extraEnv = { ...dialogs.env, LANG: 'en_US.UTF-8' };
  const folder = join(home.root, 'projects', 'Film');
  const manifest = join(folder, 'Film.tspl');
  let app = null;
  try {
    app = await launch({ home, extraEnv });
    const { session } = app;
    await editorReady(session);
    await stroke(session, ROW1_PICTURE);

    dialogs.answer([{ kind: 'save', answer: folder }]);
    await chord(session, CONTROL, 's');
    await until(
      'the saved project',
      async () =>
        existsSync(manifest) && !(await session.execute(`return !!document.querySelector('.lt-dirty')`)),
      30_000,
    );
    const saved = await layerDigests(session);
    assert.equal(inkedLayers(saved), 1, 'the save holds one inked layer');

    // The autosave must be clearly newer than the manifest to be offered.
    await until('the clock 2 s past the save', () => Date.now() > statSync(manifest).mtimeMs + 2_000, 10_000);
    await stroke(session, ROW5_PICTURE);
    await addPage(session);
    await stroke(session, ROW1_PICTURE, 30);
    const bak = await autosaveNow(session);
    assert.equal(bak, join(folder, 'Auto Saves', 'Film-01.bak'));
    assert.ok(existsSync(bak), 'the autosave is on disk');
    const drawn = await layerDigests(session);
    assert.equal(Object.keys(drawn).length, 2);
    assert.equal(inkedLayers(drawn), 2);
    assert.notDeepEqual(drawn, saved, 'the latest strokes are not in the save');

    await crash(app);
    await app.stop();
    app = null;

    dialogs.answer([{ kind: 'confirm', answer: true }]);
    app = await launch({ home, extraEnv, args: [manifest] });
    await editorReady(app.session);
    const offer = await question(dialogs, 'There is an autosave newer than your last save (');
    assert.match(offer.message, /\(\d\d:\d\d\)\.\nOpen the autosave instead\?/);
    assert.equal(offer.answer, true);
    await sameLayers(app.session, drawn);
    assert.ok(
      await app.session.execute(`return !!document.querySelector('.lt-dirty')`),
      'the recovered project has unsaved changes',
    );

    // The recovered work still belongs to its project: Save writes over the manifest unasked.
    const before = statSync(manifest).mtimeMs;
    const asked = dialogs.asked().length;
    await chord(app.session, CONTROL, 's');
    await until(
      'the save over the project',
      async () => !(await app.session.execute(`return !!document.querySelector('.lt-dirty')`)),
      30_000,
    );
    assert.ok(statSync(manifest).mtimeMs > before, 'the manifest was written again');
    assert.equal(dialogs.asked().length, asked, 'the save asked nothing');
  } finally {
    if (app) await app.stop();
    rmSync(home.root, { recursive: true, force: true });
  }
});
