// The kill matrix: the real program is killed with SIGKILL at every step of a save over an
// existing project and of an autosave beside earlier ones (the test build's step seam stops it
// there), and what it leaves must open with either the old or the new content complete —
// never a mix, never a missing file — while the earlier autosaves stay whole.
//
// One fixture is shared: a project of two pages with one inked layer each and a full set of
// earlier autosaves. Three reference runs learn the steps and the new content; every kill
// point then costs one program start.

import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, utimesSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { until } from './lib/app.mjs';
import { isClean, layerDigests } from './lib/editor.mjs';
import {
  crash,
  loggedSteps,
  openAndDraw,
  openedIn,
  pausedStep,
  pngIntact,
  sha,
  startAutosave,
  startSave,
} from './lib/killPoints.mjs';
import { writeProject } from './lib/projectFiles.mjs';

const NAME = 'Kill';
const LAYERS = 2;
const KEEP = 10; // the autosaves kept by default
const work = mkdtempSync(join(tmpdir(), 'tessaplan-kill-'));
const fixture = join(work, 'fixture');
const manifestOf = (dir) => join(dir, `${NAME}.tspl`);
const autoSaves = (dir) => join(dir, 'Auto Saves');
const bakName = (n) => `${NAME}-${String(n).padStart(2, '0')}.bak`;

// Kill points run a few at a time: each is a program start of its own.
const PARALLEL = Math.max(1, Math.min(4, Math.floor(cpus().length / 4)));

const ref = {
  oldManifest: '',
  oldFiles: {}, // the fixture's files (project-relative) → sha
  oldDigests: null,
  saveSteps: [],
  newManifest: null, // parsed
  newFiles: {}, // the referenced files of the new manifest → sha
  newDigests: null,
  autosaveSteps: [],
  newAutosave: null, // {files, manifest} of the reference autosave
  previous: {}, // earlier autosave name → sha
  previousDigests: null, // the layers the earlier autosaves hold
};

let runs = 0;
const fresh = (what) => join(work, `${what}-${(runs += 1)}`);

/** The entries of an autosave file, or a reason why it is no whole autosave. */
function readAutosave(file) {
  let value;
  try {
    value = JSON.parse(readFileSync(file, 'utf8'));
  } catch (error) {
    return { broken: `${file} is no JSON: ${error.message}` };
  }
  if (!Array.isArray(value.files) || typeof value.manifest !== 'string')
    return { broken: `${file} lacks its files or manifest` };
  const files = {};
  for (const entry of value.files) {
    const bytes = Buffer.from(entry.base64, 'base64');
    if (bytes.toString('base64') !== entry.base64)
      return { broken: `${entry.relPath} in ${file} is no Base64` };
    if (entry.relPath.toLowerCase().endsWith('.png') && !pngIntact(bytes))
      return { broken: `${entry.relPath} in ${file} is no whole PNG` };
    files[entry.relPath] = sha(bytes);
  }
  const manifest = JSON.parse(value.manifest);
  for (const rel of Object.values(manifest.layerFiles ?? {}))
    if (!(rel in files)) return { broken: `${file} names ${rel} but does not hold it` };
  return { files, manifest };
}

/** The files a manifest refers to. */
const referenced = (manifest) => Object.values(manifest.layerFiles ?? {});

/**
 * Judges a project folder after a crash: "old" or "new" when its manifest and every file it
 * names are exactly one of the two, else throws with what is wrong.
 */
function projectState(dir, where) {
  const text = readFileSync(manifestOf(dir), 'utf8');
  let kind;
  let manifest;
  if (text === ref.oldManifest) {
    kind = 'old';
    manifest = JSON.parse(text);
  } else {
    try {
      manifest = JSON.parse(text);
    } catch (error) {
      assert.fail(`${where}: the manifest is neither the old one nor whole JSON: ${error.message}`);
    }
    assert.deepEqual(
      manifest.layerFiles,
      ref.newManifest.layerFiles,
      `${where}: the manifest is neither old nor new`,
    );
    assert.deepEqual(manifest.sheet, ref.newManifest.sheet, `${where}: the manifest is neither old nor new`);
    kind = 'new';
  }
  const expected = kind === 'old' ? ref.oldFiles : ref.newFiles;
  for (const rel of referenced(manifest)) {
    const file = join(dir, rel);
    assert.ok(existsSync(file), `${where}: the ${kind} manifest names ${rel}, which is missing`);
    const bytes = readFileSync(file);
    assert.equal(sha(bytes), expected[rel], `${where}: ${rel} is not the ${kind} content`);
    assert.ok(pngIntact(bytes), `${where}: ${rel} is no whole PNG`);
  }
  const prev = `${manifestOf(dir)}.prev`;
  if (existsSync(prev))
    assert.equal(readFileSync(prev, 'utf8'), ref.oldManifest, `${where}: the .prev is not the old manifest`);
  return kind;
}

/** Checks the earlier autosaves after a crash; answers whether the new autosave is there (whole). */
function autosavesState(dir, where, { rotating }) {
  const names = readdirSync(autoSaves(dir)).filter((name) => name.endsWith('.bak'));
  let fresh = false;
  for (const name of names) {
    const file = join(autoSaves(dir), name);
    const bytes = readFileSync(file);
    if (sha(bytes) === ref.previous[name]) continue;
    // Only the slot the rotation reuses may change, and only into the whole new autosave.
    const read = readAutosave(file);
    assert.ok(!read.broken, `${where}: ${read.broken}`);
    assert.deepEqual(
      read.files,
      ref.newAutosave.files,
      `${where}: ${name} holds neither the earlier nor the new autosave`,
    );
    for (const key of ['sheet', 'layerFiles'])
      assert.deepEqual(
        read.manifest[key],
        ref.newAutosave.manifest[key],
        `${where}: ${name} holds another manifest`,
      );
    fresh = true;
  }
  // The newest earlier autosave always stays; the rotation may only take the oldest.
  assert.ok(names.includes(bakName(1)), `${where}: the latest earlier autosave is gone`);
  const lost = Object.keys(ref.previous).filter((name) => !names.includes(name));
  assert.ok(lost.length <= (rotating ? 1 : 0), `${where}: earlier autosaves lost: ${lost.join(', ')}`);
  for (const name of lost) assert.equal(name, bakName(KEEP + 1), `${where}: ${name} is not the oldest`);
  return fresh;
}

/** Runs `body` for every item, `PARALLEL` at a time, collecting every failure. */
async function eachLimited(items, body) {
  const failures = [];
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const item = items[next++];
      try {
        await body(item);
      } catch (error) {
        failures.push(error);
      }
    }
  };
  await Promise.all(Array.from({ length: PARALLEL }, worker));
  if (failures.length > 0)
    throw failures.length === 1
      ? failures[0]
      : new AggregateError(failures, failures.map((e) => e.message).join('\n'));
}

/** A copy of the fixture for one run; the earlier autosaves keep their times. */
function copyFixture(what) {
  const dir = fresh(what);
  cpSync(fixture, join(dir, 'project'), { recursive: true, preserveTimestamps: true });
  return { root: dir, project: join(dir, 'project') };
}

before(async () => {
  writeProject(fixture, NAME, [20, 20, 20], { pages: LAYERS, layers: 1 });

  // The first reference run makes an autosave of the fixture with one stroke: the earlier
  // autosaves are copies of it, from long before the project's last save (so none is offered).
  {
    const run = copyFixture('first');
    const stepsDir = join(run.root, 'steps');
    const { app, digests } = await openAndDraw({
      root: run.root,
      manifest: manifestOf(run.project),
      layers: LAYERS,
      stepsDir,
      dy: 40,
    });
    try {
      ref.oldDigests = digests;
      const bak = await app.session.executeAsync(
        `const done = arguments[0]; window.__tsplAutosaveNow().then(done, (e) => done('failed: ' + e));`,
      );
      assert.equal(bak, join(autoSaves(run.project), bakName(1)));
      ref.previousDigests = await layerDigests(app.session);
      for (let n = 1; n <= KEEP + 1; n += 1) {
        cpSync(bak, join(autoSaves(fixture), bakName(n)));
        const when = new Date(Date.UTC(2020, 0, 1) - n * 3_600_000);
        utimesSync(join(autoSaves(fixture), bakName(n)), when, when);
      }
    } finally {
      await app.stop();
    }
  }
  ref.oldManifest = readFileSync(manifestOf(fixture), 'utf8');
  for (const rel of referenced(JSON.parse(ref.oldManifest)))
    ref.oldFiles[rel] = sha(readFileSync(join(fixture, rel)));
  for (const name of readdirSync(autoSaves(fixture)))
    ref.previous[name] = sha(readFileSync(join(autoSaves(fixture), name)));

  // The save's steps and the new content.
  {
    const run = copyFixture('save-ref');
    const stepsDir = join(run.root, 'steps');
    const { app } = await openAndDraw({
      root: run.root,
      manifest: manifestOf(run.project),
      layers: LAYERS,
      stepsDir,
    });
    try {
      await startSave(app.session);
      await until(
        'the save',
        async () =>
          loggedSteps(stepsDir).some((s) => s.what === 'save_commit') && (await isClean(app.session)),
        60_000,
      );
      ref.newDigests = await layerDigests(app.session);
    } finally {
      await app.stop();
    }
    ref.saveSteps = loggedSteps(stepsDir).filter((s) => s.kind === 'save');
    ref.newManifest = JSON.parse(readFileSync(manifestOf(run.project), 'utf8'));
    for (const rel of referenced(ref.newManifest))
      ref.newFiles[rel] = sha(readFileSync(join(run.project, rel)));
  }

  // The autosave's steps and what it holds.
  {
    const run = copyFixture('autosave-ref');
    const stepsDir = join(run.root, 'steps');
    const { app } = await openAndDraw({
      root: run.root,
      manifest: manifestOf(run.project),
      layers: LAYERS,
      stepsDir,
    });
    try {
      await startAutosave(app.session);
      await until('the autosave', () => loggedSteps(stepsDir).some((s) => s.what === 'autosave_end'), 60_000);
    } finally {
      await app.stop();
    }
    ref.autosaveSteps = loggedSteps(stepsDir).filter((s) => s.kind === 'autosave');
    const written = readdirSync(autoSaves(run.project)).filter(
      (name) =>
        name.endsWith('.bak') && sha(readFileSync(join(autoSaves(run.project), name))) !== ref.previous[name],
    );
    assert.equal(written.length, 1, `one new autosave: ${written}`);
    ref.newAutosave = readAutosave(join(autoSaves(run.project), written[0]));
    assert.ok(!ref.newAutosave.broken, ref.newAutosave.broken);
  }
  assert.notDeepEqual(ref.newDigests, ref.oldDigests);
  assert.notDeepEqual(ref.newDigests, ref.previousDigests);
});

after(() => {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

/** Kills the program at step `n` of `kind` and answers the run's folder and the step it stopped at. */
async function killAt(kind, n, start) {
  const run = copyFixture(`${kind}-${n}`);
  const stepsDir = join(run.root, 'steps');
  const { app } = await openAndDraw({
    root: run.root,
    manifest: manifestOf(run.project),
    layers: LAYERS,
    stepsDir,
    pauseAt: `${kind}:${n}`,
  });
  try {
    await start(app.session);
    const step = await pausedStep(stepsDir);
    await crash(app);
    return { ...run, step };
  } finally {
    await app.stop();
  }
}

test('a save killed at any step leaves the old or the new project whole, and the earlier autosaves', async () => {
  assert.ok(ref.saveSteps.length >= 5, `the save has its steps: ${JSON.stringify(ref.saveSteps)}`);
  const outcomes = [];
  await eachLimited(ref.saveSteps, async ({ n, what }) => {
    const { project, step } = await killAt('save', n, startSave);
    const where = `killed at save step ${n} (${what})`;
    assert.equal(step.what, what, `${where}: the run took the reference's steps`);
    outcomes[n - 1] = { n, what, project, state: projectState(project, where) };
    assert.equal(
      autosavesState(project, where, { rotating: false }),
      false,
      `${where}: a save wrote an autosave`,
    );
  });
  console.log(outcomes.map(({ n, what, state }) => `save ${n} ${what}: ${state}`).join('\n'));
  assert.equal(outcomes[0].state, 'old', 'before anything is written the project is the old one');
  assert.equal(outcomes.at(-1).state, 'new', 'after the commit the project is the new one');

  // The real program opens the folders on both sides of the switch, leftovers and all.
  const lastOld = outcomes.findLast((o) => o.state === 'old');
  const firstNew = outcomes.find((o) => o.state === 'new');
  for (const [outcome, digests] of [
    [lastOld, ref.oldDigests],
    [firstNew, ref.newDigests],
  ]) {
    const opened = await openedIn(fresh('open'), manifestOf(outcome.project), LAYERS);
    assert.deepEqual(opened.asked, [], `killed at save step ${outcome.n}: opening asked nothing`);
    assert.deepEqual(
      opened.digests,
      digests,
      `killed at save step ${outcome.n}: the ${outcome.state} layers open`,
    );
  }
});

test('an autosave killed at any step leaves the earlier autosaves whole and the project untouched', async () => {
  assert.ok(
    ref.autosaveSteps.length >= 3,
    `the autosave has its steps: ${JSON.stringify(ref.autosaveSteps)}`,
  );
  const outcomes = [];
  await eachLimited(ref.autosaveSteps, async ({ n, what }) => {
    const { project, step } = await killAt('autosave', n, startAutosave);
    const where = `killed at autosave step ${n} (${what})`;
    assert.equal(step.what, what, `${where}: the run took the reference's steps`);
    assert.equal(projectState(project, where), 'old', `${where}: an autosave changed the project`);
    outcomes[n - 1] = { n, what, project, fresh: autosavesState(project, where, { rotating: true }) };
  });
  console.log(
    outcomes
      .map(({ n, what, fresh }) => `autosave ${n} ${what}: ${fresh ? 'new autosave' : 'earlier autosaves'}`)
      .join('\n'),
  );
  assert.ok(outcomes.at(-1).fresh, 'after its end the autosave is there');

  // The real program opens the latest earlier autosave where the new one was not yet in place,
  // and the new one where it just was.
  const lastEarlier = outcomes.findLast((o) => !o.fresh);
  const firstFresh = outcomes.find((o) => o.fresh);
  const newest = (o) => join(autoSaves(o.project), o.fresh ? bakName(KEEP) : bakName(1));
  for (const [outcome, digests] of [
    [lastEarlier, ref.previousDigests],
    [firstFresh, ref.newDigests],
  ]) {
    const opened = await openedIn(fresh('open'), newest(outcome), LAYERS);
    assert.deepEqual(opened.asked, [], `killed at autosave step ${outcome.n}: opening asked nothing`);
    assert.deepEqual(
      opened.digests,
      digests,
      `killed at autosave step ${outcome.n}: the autosave opens whole`,
    );
  }
});
