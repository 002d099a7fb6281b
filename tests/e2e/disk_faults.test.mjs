// Faults of the disk under a save and an autosave in the real program: a full file system and a
// read-only one (small tmpfs mounts of their own; the tests run as root, so permissions cannot
// make a folder read-only), and the project folder removed while a save runs (the test build's
// step seam holds the save until the folder is gone). Each time: a clear message, the strokes
// still in the editor, nothing on disk half-written, and the next save once the disk is back
// writes them whole.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  statfsSync,
  unlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { freshHome, launch, scriptedDialogs, until } from './lib/app.mjs';
import { CONTROL, ROW1_PICTURE, chord, editorReady, isClean, layerDigests, stroke } from './lib/editor.mjs';
import { folderFiles, loggedSteps, openedLayers, pausedStep, pngIntact, sha } from './lib/killPoints.mjs';
import { writeProject } from './lib/projectFiles.mjs';

const NAME = 'Disk';
const LAYERS = 2;
const work = mkdtempSync(join(tmpdir(), 'tessaplan-disk-'));
const mounts = [];

after(() => {
  for (const dir of mounts.reverse()) unmount(dir);
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

/** Mounts a tmpfs of `size` on a new folder; null where this machine allows no mount. */
function tmpfs(name, size) {
  const dir = join(work, name);
  mkdirSync(dir, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0755`, 'tmpfs', dir], { stdio: 'pipe' });
  } catch {
    return null;
  }
  mounts.push(dir);
  return dir;
}

function remount(dir, mode) {
  execFileSync('mount', ['-o', `remount,${mode}`, dir], { stdio: 'pipe' });
}

function unmount(dir) {
  try {
    execFileSync('umount', ['-l', dir], { stdio: 'pipe' });
  } catch {
    // already gone
  }
}

/** The project's folder as the fixture wrote it: every file → sha. */
const snapshot = (dir) => folderFiles(dir);

/**
 * Nothing under a final name is half-written: the manifest is whole JSON and every picture it
 * names is there and whole. Left-over temporary files (".tmp~", ".tmp") are allowed.
 */
function wholeProject(dir) {
  const manifest = JSON.parse(readFileSync(join(dir, `${NAME}.tspl`), 'utf8'));
  for (const rel of Object.values(manifest.layerFiles)) {
    assert.ok(existsSync(join(dir, rel)), `${rel} is there`);
    assert.ok(pngIntact(readFileSync(join(dir, rel))), `${rel} is a whole PNG`);
  }
  for (const [rel] of Object.entries(folderFiles(dir)))
    if (rel.endsWith('.png')) assert.ok(pngIntact(readFileSync(join(dir, rel))), `${rel} is a whole PNG`);
  return manifest;
}

const messages = (dialogs) =>
  dialogs
    .asked()
    .filter((q) => q.kind === 'message')
    .map((q) => q.message);

function autosaveNow(session) {
  return session.executeAsync(`const done = arguments[0];
    window.__tsplAutosaveNow().then(done, (e) => done('failed: ' + e));`);
}

/** Opens the project at `manifest`, draws a stroke and answers {app, dialogs, drawn}. */
async function openAndStroke(root, manifest, extraEnv = {}) {
  const home = freshHome(root);
  const dialogs = scriptedDialogs(home.root);
  const app = await launch({
    home,
    extraEnv: { LANG: 'en_US.UTF-8', ...dialogs.env, ...extraEnv },
    args: [manifest],
  });
  try {
    await editorReady(app.session);
    await openedLayers(app.session, LAYERS);
    await stroke(app.session, ROW1_PICTURE);
    return { app, dialogs, drawn: await layerDigests(app.session) };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

/** Opens the project at `manifest` in a fresh program and answers its layers' digests. */
async function reopened(root, manifest) {
  const app = await launch({ home: freshHome(root), extraEnv: { LANG: 'en_US.UTF-8' }, args: [manifest] });
  try {
    await editorReady(app.session);
    return await openedLayers(app.session, LAYERS);
  } finally {
    await app.stop();
  }
}

/** Saves with Ctrl+S and waits for the message box that reports the failure. */
async function failingSave(session, dialogs) {
  const before = messages(dialogs).length;
  await chord(session, CONTROL, 's');
  await until('the failure message', () => messages(dialogs).length > before, 60_000);
  assert.equal(await isClean(session), false, 'the strokes are still unsaved in the editor');
  return messages(dialogs).at(-1);
}

/** Saves with Ctrl+S and waits until the editor is clean. */
async function goodSave(session) {
  await chord(session, CONTROL, 's');
  await until('the save', () => isClean(session), 60_000);
}

test('a full file system: the save and the autosave fail with the reason, the old files stay, the next save writes all', async (t) => {
  const disk = tmpfs('full', '16m');
  if (!disk) {
    t.skip('this machine allows no tmpfs mount');
    return;
  }
  const project = join(disk, NAME);
  const manifest = writeProject(project, NAME, [20, 20, 20], { pages: LAYERS, layers: 1 });
  const { app, dialogs, drawn } = await openAndStroke(join(work, 'full-run'), manifest);
  try {
    const earlier = await autosaveNow(app.session);
    assert.ok(
      typeof earlier === 'string' && existsSync(earlier),
      `an autosave while there is room: ${earlier}`,
    );
    const earlierSha = sha(readFileSync(earlier));
    await stroke(app.session, ROW1_PICTURE, 40);
    const latest = await layerDigests(app.session);
    const old = snapshot(project);

    // Fill the disk to its last few blocks.
    const filler = join(disk, 'filler');
    const { bavail, bsize } = statfsSync(disk);
    writeFileSync(filler, Buffer.alloc(Math.max(0, (bavail - 2) * bsize)));

    assert.equal(await autosaveNow(app.session), null, 'the autosave fails');
    assert.equal(sha(readFileSync(earlier)), earlierSha, 'the earlier autosave is whole');
    const autosaves = readdirSync(join(project, 'Auto Saves'));
    assert.deepEqual(autosaves, [earlier.split('/').pop()], 'no other autosave, nor its temporary file');

    const message = await failingSave(app.session, dialogs);
    t.diagnostic(`full disk: ${JSON.stringify(message)}`);
    assert.match(message, /^Couldn't save:\nFailed to write .+: No space left on device$/);
    const after = snapshot(project);
    for (const [rel, digest] of Object.entries(old))
      if (!rel.startsWith('Auto Saves/')) assert.equal(after[rel], digest, `${rel} is as it was`);
    wholeProject(project);

    // Room again: the same session saves every stroke.
    unlinkSync(filler);
    await goodSave(app.session);
    assert.deepEqual(await layerDigests(app.session), latest);
    const saved = wholeProject(project);
    assert.notDeepEqual(
      saved.layerFiles,
      JSON.parse(readFileSync(`${manifest}.prev`, 'utf8')).layerFiles,
      'the new pictures are saved',
    );
    assert.notDeepEqual(drawn, latest);
  } finally {
    await app.stop();
  }
});

test('a read-only file system: the save fails with the reason and changes nothing; writable again, it saves', async (t) => {
  const disk = tmpfs('readonly', '16m');
  if (!disk) {
    t.skip('this machine allows no tmpfs mount');
    return;
  }
  const project = join(disk, NAME);
  const manifest = writeProject(project, NAME, [20, 20, 20], { pages: LAYERS, layers: 1 });
  const old = snapshot(project);
  remount(disk, 'ro');
  const { app, dialogs, drawn } = await openAndStroke(join(work, 'readonly-run'), manifest);
  try {
    assert.equal(await autosaveNow(app.session), null, 'the autosave fails');
    const message = await failingSave(app.session, dialogs);
    t.diagnostic(`read-only: ${JSON.stringify(message)}`);
    assert.match(message, /^Couldn't save:\n.+: Read-only file system$/);
    assert.deepEqual(snapshot(project), old, 'the folder is as it was');

    remount(disk, 'rw');
    await goodSave(app.session);
    assert.deepEqual(await layerDigests(app.session), drawn);
    wholeProject(project);
  } finally {
    await app.stop();
    remount(disk, 'rw');
  }
});

test('the project folder removed during a save: the save finds its stored picture gone and writes the whole project again', async () => {
  const project = join(work, 'removed', NAME);
  const manifest = writeProject(project, NAME, [20, 20, 20], { pages: LAYERS, layers: 1 });
  const steps = join(work, 'removed-steps');
  mkdirSync(steps);
  const { app, dialogs, drawn } = await openAndStroke(join(work, 'removed-run'), manifest, {
    TESSAPLAN_TEST_STEPS: steps,
    TESSAPLAN_TEST_PAUSE_AT: 'save:4', // the changed picture stored, the manifest not yet written
  });
  try {
    await chord(app.session, CONTROL, 's');
    const step = await pausedStep(steps);
    assert.match(step.what, /^save_put_bytes /);
    rmSync(project, { recursive: true, force: true });
    unlinkSync(join(steps, 'paused'));
    await until(
      'the save to end',
      async () => (await isClean(app.session)) || messages(dialogs).length > 0,
      60_000,
    );
    assert.deepEqual(messages(dialogs), [], 'nothing went wrong that the user must hear of');
    assert.ok(await isClean(app.session), 'the save succeeded');
    // The commit missed the picture stored before the folder went; the repeated save sent every layer.
    assert.ok(
      loggedSteps(steps).filter((s) => s.what === 'save_begin').length === 2,
      'the save ran a second time',
    );
    const saved = wholeProject(project);
    assert.equal(Object.keys(saved.layerFiles).length, LAYERS, 'every layer is in the folder again');
    assert.deepEqual(await layerDigests(app.session), drawn, 'the editor keeps every stroke');
  } finally {
    await app.stop();
  }
  // What the folder holds now opens with every stroke.
  assert.deepEqual(await reopened(join(work, 'removed-open'), manifest), drawn);
});

test('hard links failing under the save: the former manifest is kept as a copy, and every save opens whole', async () => {
  const project = join(work, 'links', NAME);
  const manifest = writeProject(project, NAME, [20, 20, 20], { pages: LAYERS, layers: 1 });
  const errors = ['EIO', 'ENOSPC', 'EXDEV', 'EPERM'];
  const { app, dialogs } = await openAndStroke(join(work, 'links-run'), manifest, {
    TESSAPLAN_TEST_LINK_ERRORS: errors.join(','),
  });
  let drawn;
  try {
    // One save per error, a stroke between them, then one save with working links.
    for (const [n, error] of [...errors, 'none'].entries()) {
      if (n > 0) await stroke(app.session, ROW1_PICTURE, 20 * n);
      const former = readFileSync(manifest, 'utf8');
      const formerInode = statSync(manifest).ino;
      await goodSave(app.session);
      assert.deepEqual(messages(dialogs), [], `${error}: nothing to report`);
      assert.equal(
        readFileSync(`${manifest}.prev`, 'utf8'),
        former,
        `${error}: the .prev is the former manifest`,
      );
      const kept = statSync(`${manifest}.prev`).ino === formerInode;
      assert.equal(kept, error === 'none', `${error}: the .prev is ${kept ? 'the former file' : 'a copy'}`);
      assert.ok(!existsSync(`${manifest}.prev.tmp~`), `${error}: no temporary file is left`);
      wholeProject(project);
    }
    drawn = await layerDigests(app.session);
  } finally {
    await app.stop();
  }
  assert.deepEqual(await reopened(join(work, 'links-open'), manifest), drawn);
});
