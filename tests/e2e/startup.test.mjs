// Start-up of the program: install-only and the fatal exit (no WebDriver), and the allocator
// the program's own process starts with.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { test } from 'node:test';

import { freshHome, invoke, kill, runToEnd, startXvfb, until, waitForPage, withApp } from './lib/app.mjs';

function envWithout(names, extra) {
  const env = { ...process.env, ...extra };
  for (const name of names) delete env[name];
  return env;
}

test('"--install-ae-scripts" runs without a display and ends with code 0', async () => {
  const home = freshHome();
  try {
    for (const args of [['--install-ae-scripts'], ['/tmp/project.tspl', '--install-ae-scripts']]) {
      const result = await runToEnd(args, { env: envWithout(['DISPLAY', 'WAYLAND_DISPLAY'], home.env) });
      assert.equal(result.code, 0, result.stderr);
      assert.equal(result.stderr, '');
    }
  } finally {
    rmSync(home.root, { recursive: true, force: true });
  }
});

test('a failing configuration build ends the program with code 101 and one line on stderr', async () => {
  const { process: xvfb, display } = await startXvfb();
  const home = freshHome();
  try {
    const result = await runToEnd([], {
      env: { ...process.env, ...home.env, DISPLAY: display, TESSAPLAN_TEST_FAIL_CONFIG: '1' },
    });
    assert.equal(result.code, 101);
    const lines = result.stderr.split('\n').filter((line) => line !== '');
    assert.equal(lines.length, 1, result.stderr);
    assert.match(lines[0], /application context failed during creation/);
  } finally {
    kill(xvfb);
    rmSync(home.root, { recursive: true, force: true });
  }
});

// The variables a living process was started with, and its children as {pid, name}.
const environOf = (pid) => readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
function childrenOf(pid) {
  const children = [];
  for (const name of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [state, parent] = stat.replace(/^.*\) /, '').split(' ');
      if (Number(parent) === pid && state !== 'Z')
        children.push({ pid: Number(name), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) });
    } catch {
      // ended while listed
    }
  }
  return children;
}

test("the program's own process runs on the system allocator, the engine's processes on their own unless the user chose otherwise", async () => {
  const heapSwitch = (pid) => environOf(pid).filter((entry) => entry.startsWith('Malloc='));
  for (const { userSetting, engine } of [
    // Chosen while the program is loaded and gone from its environment before it starts any process.
    { userSetting: undefined, engine: [] },
    // A user's own switch holds for every process.
    { userSetting: '1', engine: ['Malloc=1'] },
  ]) {
    await withApp({ extraEnv: userSetting ? { Malloc: userSetting } : {} }, async ({ session, program }) => {
      await waitForPage(session);
      assert.deepEqual(await invoke(session, '__test_system_heap', {}), { ok: true, value: true });
      const pid = program.pid();
      let engineProcesses = [];
      await until("the engine's web and network processes", () => {
        engineProcesses = childrenOf(pid).filter((child) => /^WebKit(WebProces|NetworkPr)/.test(child.name));
        return new Set(engineProcesses.map((child) => child.name)).size === 2;
      });
      for (const child of engineProcesses) assert.deepEqual(heapSwitch(child.pid), engine, child.name);
    });
  }
});
