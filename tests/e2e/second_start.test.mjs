// A second start of the program hands its project file to the running one and ends at once.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { freshHome, runToEnd, scriptedDialogs, sleep, until, waitForPage, withApp } from './lib/app.mjs';

/** The ids of the display's top-level windows titled "Tessaplan". */
function programWindows(display) {
  return new Promise((done) => {
    execFile('xwininfo', ['-display', display, '-root', '-children'], (error, stdout) => {
      if (error) return done(null);
      done(new Set([...stdout.matchAll(/^\s*(0x[0-9a-f]+) "Tessaplan"/gm)].map((m) => m[1])));
    });
  });
}

/** Runs a second start while watching the display for any new window of the program. */
async function secondStart(args, app, cwd) {
  const before = await programWindows(app.display);
  assert.ok(before && before.size >= 1, 'the first instance shows its window');
  const seen = new Set();
  let watching = true;
  const watcher = (async () => {
    while (watching) {
      const now = await programWindows(app.display);
      for (const id of now || []) if (!before.has(id)) seen.add(id);
      await sleep(20);
    }
  })();
  try {
    return { result: await runToEnd(args, { cwd, env: app.env }), newWindows: seen };
  } finally {
    watching = false;
    await watcher;
  }
}

async function hearSecondStarts(session) {
  const result = await session.executeAsync(`const done = arguments[0];
    const ipc = window.__TESSAPLAN_IPC__;
    window.__e2eSecond = [];
    const handler = ipc.transformCallback((event) => window.__e2eSecond.push(event.payload));
    ipc.invoke('plugin:event|listen', { event: 'app:second-instance', target: { kind: 'Any' }, handler })
      .then(() => done({ ok: true }), (e) => done({ error: String(e) }));`);
  assert.equal(result.error, undefined, result.error);
}

test('a second start hands the running instance its project file as an absolute path and ends with 0', async () => {
  const home = freshHome();
  const dialogs = scriptedDialogs(home.root);
  const projects = join(home.root, 'projects');
  const elsewhere = join(home.root, 'elsewhere');
  mkdirSync(join(projects, 'Demo'), { recursive: true });
  mkdirSync(elsewhere, { recursive: true });
  writeFileSync(join(projects, 'Demo/Demo.tspl'), '{}');
  writeFileSync(join(projects, 'Demo/Other.TSPL'), '{}');
  writeFileSync(join(projects, 'notes.txt'), 'not a project');
  try {
    await withApp({ home, extraEnv: dialogs.env }, async (app) => {
      const { session } = app;
      await waitForPage(session);
      await hearSecondStarts(session);
      const heard = () => session.execute('return window.__e2eSecond.slice()');

      // Started in the projects folder with a relative path; the running one works elsewhere.
      const first = await secondStart(['Demo/Demo.tspl'], app, projects);
      assert.equal(first.result.code, 0, first.result.stderr);
      assert.equal(first.result.signal, null);
      assert.equal(first.result.stderr, '');
      assert.deepEqual([...first.newWindows], [], 'the second start opened no window');
      await until('the handed-over path', async () => (await heard()).length === 1, 10_000);
      assert.deepEqual(await heard(), [join(projects, 'Demo/Demo.tspl')]);

      // Arguments that name no project are passed over; the ending is matched in any case.
      const second = await secondStart(
        ['--unknown', 'missing.tspl', 'Demo', 'notes.txt', 'Demo/Other.TSPL', 'Demo/Demo.tspl'],
        app,
        projects,
      );
      assert.equal(second.result.code, 0, second.result.stderr);
      await until('the second hand-over', async () => (await heard()).length === 2, 10_000);
      assert.equal((await heard())[1], join(projects, 'Demo/Other.TSPL'));

      // Nothing usable, from another folder: the running window is told with null.
      const third = await secondStart(['Demo/Demo.tspl'], app, elsewhere);
      assert.equal(third.result.code, 0, third.result.stderr);
      await until('the third hand-over', async () => (await heard()).length === 3, 10_000);
      assert.equal((await heard())[2], null);
      assert.deepEqual([...third.newWindows], []);
    });
  } finally {
    rmSync(home.root, { recursive: true, force: true });
  }
});

test('a second start without a display still hands its project file over and ends with 0', async () => {
  const home = freshHome();
  const projects = join(home.root, 'projects');
  mkdirSync(join(projects, 'Demo'), { recursive: true });
  writeFileSync(join(projects, 'Demo/Demo.tspl'), '{}');
  try {
    await withApp({ home }, async (app) => {
      await waitForPage(app.session);
      await hearSecondStarts(app.session);
      const env = { ...app.env };
      delete env.DISPLAY;
      delete env.WAYLAND_DISPLAY;
      const result = await runToEnd(['Demo/Demo.tspl'], { cwd: projects, env });
      assert.equal(result.code, 0, result.stderr);
      await until(
        'the handed-over path',
        async () => (await app.session.execute('return window.__e2eSecond.slice()')).length === 1,
        10_000,
      );
      assert.deepEqual(await app.session.execute('return window.__e2eSecond.slice()'), [
        join(projects, 'Demo/Demo.tspl'),
      ]);
    });
  } finally {
    rmSync(home.root, { recursive: true, force: true });
  }
});
