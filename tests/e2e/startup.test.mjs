// Start-up modes of the program that need no WebDriver: install-only and the fatal exit.

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';

import { freshHome, kill, runToEnd, startXvfb } from './lib/app.mjs';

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
