// The After Effects hand-off on the real program, with a fake After Effects installed under a
// program-files root of its own.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';

import { freshHome, runToEnd, until, waitForPage, withApp } from './lib/app.mjs';
import { chooseExportEntry, fakeAfterEffects } from './lib/aftereffects.mjs';
import { writeProject } from './lib/projectFiles.mjs';

const cutSyncSource = resolve(
  new URL('../../scripts/aftereffects/Tessaplan_CutSync.jsx', import.meta.url).pathname,
);

test('"--install-ae-scripts" installs the cut-sync script into every installation found and ends with code 0', async () => {
  const home = freshHome();
  const programFiles = mkdtempSync(join(tmpdir(), 'tessaplan-pf-'));
  try {
    const newest = fakeAfterEffects(programFiles, 'Adobe After Effects 2025');
    const older = fakeAfterEffects(programFiles, 'Adobe After Effects 2024');
    const env = { ...process.env, ...home.env, ProgramW6432: programFiles, ProgramFiles: programFiles };
    delete env.DISPLAY;
    const result = await runToEnd(['--install-ae-scripts'], { env });
    assert.equal(result.code, 0, result.stderr);

    const expected = Buffer.concat([
      Buffer.from([0xef, 0xbb, 0xbf]),
      Buffer.from(
        readFileSync(cutSyncSource, 'utf8')
          .replace(/^\uFEFF/, '')
          .replace(/\n/g, '\r\n'),
      ),
    ]);
    for (const install of [newest, older])
      assert.deepEqual(readFileSync(join(install.scripts, 'Tessaplan_CutSync.jsx')), expected);
    assert.deepEqual(newest.starts(), [], 'After Effects is not started for an installation');
  } finally {
    rmSync(home.root, { recursive: true, force: true });
    rmSync(programFiles, { recursive: true, force: true });
  }
});

test('Send to After Effects writes the hand-off folder and runs its launcher in the After Effects that is running', async () => {
  const home = freshHome();
  const programFiles = mkdtempSync(join(tmpdir(), 'tessaplan-pf-'));
  const ae = fakeAfterEffects(programFiles);
  try {
    // After Effects is up with a project open before the send.
    spawn(ae.exe, [], { stdio: 'ignore', detached: true }).unref();
    await until('the running After Effects', async () => ae.starts().length === 1);

    const file = writeProject(join(home.root, 'Board'), 'Board', [0, 0, 0], {
      pages: 1,
      layers: 1,
      cuts: true,
      sound: 'tone.wav',
    });
    const folder = join(home.root, 'Board', 'AfterEffects');
    await withApp(
      { home, args: [file], extraEnv: { LANG: 'en_US.UTF-8', ProgramW6432: programFiles } },
      async ({ session, screenshot }) => {
        await waitForPage(session);
        await until(
          'the opened project',
          async () =>
            session.execute(
              `const el = document.querySelector('.lt-projname'); return !!el && el.textContent.includes('Board');`,
            ),
          60_000,
        );
        await chooseExportEntry(session, 'Send to After Effects');
        await until(
          'the launcher run in After Effects',
          async () => ae.runs().some((r) => r.ran.endsWith('Tessaplan_Run.jsx')),
          180_000,
        );
        await screenshot('ae-send-done');
      },
    );

    assert.deepEqual(readdirSync(join(folder, 'Pictures')).sort(), [
      'CUT_01.png',
      'CUT_02.png',
      'CUT_03.png',
      'CUT_04.png',
      'CUT_05.png',
    ]);
    const picture = readFileSync(join(folder, 'Pictures', 'CUT_01.png'));
    assert.deepEqual(
      [...picture.subarray(0, 8)],
      [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a],
      'a PNG file',
    );
    assert.ok(picture.readUInt32BE(16) > 1000, 'the picture at its full size');
    assert.deepEqual(readdirSync(join(folder, 'Audio')), ['tone.wav']);
    assert.deepEqual(
      readFileSync(join(folder, 'Audio', 'tone.wav')),
      readFileSync(join(home.root, 'Board', 'Audio', 'tone.wav')),
    );
    for (const name of ['Board.cutlist.json', 'Tessaplan_CutSync.jsx', 'Tessaplan_Run.jsx'])
      assert.ok(existsSync(join(folder, name)), name);
    const cutlist = JSON.parse(readFileSync(join(folder, 'Board.cutlist.json'), 'utf8'));
    assert.equal(cutlist.audio.file, 'Audio/tone.wav');

    // The running After Effects was pinged, then handed the launcher; nothing started it again.
    const starts = ae.starts().map((s) => s.args);
    assert.deepEqual(starts[0], []);
    assert.equal(starts.at(-1)[1], join(folder, 'Tessaplan_Run.jsx'));
    assert.ok(
      starts.slice(1, -1).every((args) => args[0] === '-r' && args[1].endsWith('/ping.jsx')),
      JSON.stringify(starts),
    );
    assert.ok(starts.length >= 3);

    // The launcher built the compositions from the cut list beside it.
    const run = ae.runs().find((r) => r.ran.endsWith('Tessaplan_Run.jsx'));
    assert.deepEqual(run.alerts, [
      'Synced to "Board": 5 added / 0 updated / 0 moved to _removed / 5 pictures / audio',
    ]);
    const master = run.comps.find((c) => c.name === 'Board');
    assert.deepEqual(master.layers, [
      'Storyboard',
      'CUT_01',
      'CUT_02',
      'CUT_03',
      'CUT_04',
      'CUT_05',
      'tone.wav',
    ]);

    // The job log names the program that was used; the ping folder is gone.
    const logs = join(home.root, 'Board', 'Logs');
    const log = readdirSync(logs).find((name) => name.endsWith('_ae-send.log'));
    assert.ok(log, readdirSync(logs).join(', '));
    assert.match(
      readFileSync(join(logs, log), 'utf8'),
      new RegExp(`After Effects: ${ae.exe.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`),
    );
    assert.deepEqual(
      readdirSync(home.env.TMPDIR).filter((name) => name.startsWith('tspl-ae-ping-')),
      [],
    );
  } finally {
    ae.stopAll();
    rmSync(home.root, { recursive: true, force: true });
    rmSync(programFiles, { recursive: true, force: true });
  }
});
