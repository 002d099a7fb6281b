// The After Effects hand-off on the real program, with a fake After Effects installed under a
// program-files root of its own.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';

import { BIN, freshHome } from './lib/app.mjs';
import { fakeAfterEffects } from './lib/aftereffects.mjs';

const cutSyncSource = resolve(new URL('../../scripts/aftereffects/Tessaplan_CutSync.jsx', import.meta.url).pathname);

function runProgram(args, env) {
  return new Promise((done, fail) => {
    const child = spawn(BIN, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.once('error', fail);
    child.once('exit', (code) => done({ code, stderr }));
  });
}

test('"--install-ae-scripts" installs the cut-sync script into every installation found and ends with code 0', async () => {
  const home = freshHome();
  const programFiles = mkdtempSync(join(tmpdir(), 'tessaplan-pf-'));
  try {
    const newest = fakeAfterEffects(programFiles, 'Adobe After Effects 2025');
    const older = fakeAfterEffects(programFiles, 'Adobe After Effects 2024');
    const env = { ...process.env, ...home.env, ProgramW6432: programFiles, ProgramFiles: programFiles };
    delete env.DISPLAY;
    const result = await runProgram(['--install-ae-scripts'], env);
    assert.equal(result.code, 0, result.stderr);

    const expected = Buffer.concat([
      Buffer.from([0xef, 0xbb, 0xbf]),
      Buffer.from(readFileSync(cutSyncSource, 'utf8').replace(/^\uFEFF/, '').replace(/\n/g, '\r\n')),
    ]);
    for (const install of [newest, older])
      assert.deepEqual(readFileSync(join(install.scripts, 'Tessaplan_CutSync.jsx')), expected);
    assert.deepEqual(newest.starts(), [], 'After Effects is not started for an installation');
  } finally {
    rmSync(home.root, { recursive: true, force: true });
    rmSync(programFiles, { recursive: true, force: true });
  }
});
