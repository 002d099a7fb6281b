// The editor's own dialogs in the real program: each one drawn in every language (kept as
// screenshots), and preferences and project settings that outlive a restart — the autosave
// interval in the web storage, the creator name in the saved project.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { freshHome, scriptedDialogs, until, withApp } from './lib/app.mjs';
import { CONTROL, chooseMenuEntry, chord, editorReady, setFieldValue } from './lib/editor.mjs';

const ESCAPE = '\uE00C';
const MENU = { file: 0, project: 1, edit: 2, help: 3 };

const work = mkdtempSync(join(tmpdir(), 'tessaplan-dialogs-'));
after(() => {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

const dialogOpen = (session, className) =>
  session.execute(`return !!document.querySelector('.tp-dialog.' + arguments[0])`, className);

async function waitForDialog(session, className) {
  await until(`the ${className} dialog`, () => dialogOpen(session, className));
  // A screenshot shows the last painted frame: let the dialog reach the screen first.
  await session.executeAsync(
    `const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
  );
}

async function closeWithEscape(session, className) {
  await chord(session, ESCAPE);
  await until(`the ${className} dialog to close`, async () => !(await dialogOpen(session, className)));
}

const fieldValue = (session, selector) =>
  session.execute(`return document.querySelector(arguments[0]).value`, selector);

test('every dialog is drawn in Japanese, English and Korean', async () => {
  await withApp({ home: freshHome(join(work, 'shots')) }, async ({ session, screenshot }) => {
    await editorReady(session);
    for (const lang of ['ja', 'en', 'ko']) {
      await chooseMenuEntry(session, MENU.edit, 0);
      await waitForDialog(session, 'tp-prefs');
      await setFieldValue(session, '#tp-pref-lang', lang);
      await until(
        `the UI in ${lang}`,
        async () => (await session.execute('return document.documentElement.lang')) === lang,
      );
      assert.ok(existsSync(await screenshot(`dialog-preferences-${lang}`)));
      await closeWithEscape(session, 'tp-prefs');

      await chooseMenuEntry(session, MENU.project, 0);
      await waitForDialog(session, 'tp-settings');
      assert.ok(existsSync(await screenshot(`dialog-project-settings-${lang}`)));
      await closeWithEscape(session, 'tp-settings');

      await chooseMenuEntry(session, MENU.help, 1);
      await waitForDialog(session, 'tp-terms');
      assert.ok(existsSync(await screenshot(`dialog-terms-${lang}`)));
      await closeWithEscape(session, 'tp-terms');

      await chord(session, CONTROL, '/');
      await waitForDialog(session, 'tp-shortcuts');
      assert.ok(existsSync(await screenshot(`dialog-shortcuts-${lang}`)));
      await closeWithEscape(session, 'tp-shortcuts');
    }
  });
});

test('the autosave interval and the creator name are kept across a restart', async () => {
  const home = freshHome(join(work, 'keep'));
  const dialogs = scriptedDialogs(home.root);
  const file = join(work, 'Kept', 'Kept.tspl');
  await withApp({ home, extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } }, async ({ session }) => {
    await editorReady(session);
    await chooseMenuEntry(session, MENU.edit, 'Preferences');
    await waitForDialog(session, 'tp-prefs');
    await setFieldValue(session, '#tp-pref-interval', '5');
    await session.execute(`document.querySelector('.tp-prefs .tp-button.primary').click()`);
    await until(
      'the preferences stored',
      async () =>
        (await session.execute(`return localStorage.getItem('tessaplan.prefs.v1')`)) ===
        '{"autosave":true,"autosaveMin":5,"autosaveKeep":10,"aeYear":0}',
    );

    await chooseMenuEntry(session, MENU.project, 'Project Settings');
    await waitForDialog(session, 'tp-settings');
    await setFieldValue(session, '#tp-set-creator', '  Aoi Tanaka ');
    await session.execute(`document.querySelector('.tp-settings .tp-button.primary').click()`);
    await until('the unsaved mark', () => session.execute(`return !!document.querySelector('.lt-dirty')`));

    dialogs.answer([{ kind: 'save', answer: join(work, 'Kept') }]);
    await chord(session, CONTROL, 's');
    await until(
      'the save',
      async () => existsSync(file) && session.execute(`return !document.querySelector('.lt-dirty')`),
    );
    assert.equal(JSON.parse(readFileSync(file, 'utf8')).creatorName, 'Aoi Tanaka');
  });

  await withApp(
    { home, args: [file], extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } },
    async ({ session }) => {
      await editorReady(session);
      const { name } = JSON.parse(readFileSync(file, 'utf8'));
      await until(
        'the project',
        async () =>
          (await session.execute(`return document.querySelector('.lt-projname')?.textContent`)) === name,
      );
      await until(
        'the project loaded',
        async () => !(await session.execute(`return !!document.querySelector('.lt-busy')`)),
      );
      await chooseMenuEntry(session, MENU.edit, 'Preferences');
      await waitForDialog(session, 'tp-prefs');
      assert.equal(await fieldValue(session, '#tp-pref-interval'), '5');
      await closeWithEscape(session, 'tp-prefs');

      await chooseMenuEntry(session, MENU.project, 'Project Settings');
      await waitForDialog(session, 'tp-settings');
      assert.equal(await fieldValue(session, '#tp-set-creator'), 'Aoi Tanaka');
    },
  );
});
