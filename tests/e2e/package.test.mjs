// Project package in the real program: File > Package Project… saves the changed project,
// asks where the zip goes, runs the job with its progress and result, and the zip, unpacked
// by Info-ZIP's unzip into a new folder, opens with every layer's pixels as drawn.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { freshHome, until, withApp } from './lib/app.mjs';
import {
  CONTROL,
  ROW1_PICTURE,
  ROW3_PICTURE,
  chooseMenuEntry,
  chord,
  editorReady,
  isDirty,
  layerDigests,
  layersReadBack,
  stroke,
  withEditor,
} from './lib/editor.mjs';

const work = mkdtempSync(join(tmpdir(), 'tessaplan-package-'));
after(() => {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

test('Package Project saves the change, writes the zip as a job, and the unpacked project opens as drawn', async () => {
  const file = join(work, 'Board', 'Board.tspl');
  const zip = join(work, 'Out', 'Board.zip');
  let drawn = null;
  await withEditor(
    async ({ session, screenshot, dialogs }) => {
      await stroke(session, ROW1_PICTURE);
      dialogs.answer([
        { kind: 'save', answer: join(work, 'Board') },
        { kind: 'save', answer: zip },
      ]);
      await chord(session, CONTROL, 's');
      await until('the save', async () => existsSync(file) && !(await isDirty(session)), 30_000);

      // A change after the save: packaging saves it first, without asking.
      await stroke(session, ROW3_PICTURE);
      await chooseMenuEntry(session, 0, 'Package Project…');
      await until(
        'the job view',
        () => session.execute(`return !!document.querySelector('.job-window')`),
        30_000,
      );
      await until(
        'the job to end',
        () =>
          session.execute(
            `const w = document.querySelector('.job-window'); return !!w && w.dataset.status !== 'running';`,
          ),
        60_000,
      );
      const view = await session.execute(`const w = document.querySelector('.job-window');
      return { status: w.dataset.status, title: document.querySelector('.job-backdrop').getAttribute('aria-label'),
               text: w.textContent, log: w.querySelector('.job-log').textContent };`);
      await screenshot('package-job-done');
      assert.equal(view.status, 'done', view.text);
      assert.equal(view.title, 'Package Project');
      assert.match(view.log, /Packing into a zip/);
      assert.match(view.log, /Packed 2 files \(\d+ KB\)/);
      assert.ok(view.text.includes(zip), 'the result names the zip');
      assert.ok(!(await isDirty(session)), 'the change was saved before packing');

      const asked = dialogs.asked().filter((q) => q.kind === 'save');
      assert.equal(asked.length, 2, 'one chooser for the project, one for the zip');
      assert.ok(existsSync(zip) && !existsSync(`${zip}.part`), 'the zip is in place, no temporary file left');
      drawn = await layerDigests(session);
    },
    { home: freshHome(join(work, 'run1')) },
  );

  const unpacked = join(work, 'Unpacked');
  execFileSync('unzip', ['-q', zip, '-d', unpacked]);
  const again = freshHome(join(work, 'run2'));
  await withApp(
    { home: again, args: [join(unpacked, 'Board', 'Board.tspl')], extraEnv: { LANG: 'en_US.UTF-8' } },
    async ({ session, screenshot }) => {
      await editorReady(session);
      // The untitled project shown first has layers of other ids.
      const ids = JSON.stringify(Object.keys(drawn).sort());
      await layersReadBack(
        session,
        'the unpacked project',
        (digests) => JSON.stringify(Object.keys(digests).sort()) === ids,
      );
      assert.deepEqual(await layerDigests(session), drawn);
      assert.equal(Object.values(drawn).filter((d) => d.inked > 0).length, 1, 'the drawn layer holds ink');
      await screenshot('package-unpacked-open');
    },
  );
});
