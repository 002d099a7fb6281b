// The UI language: the host's own answers and dialogs follow it, a stored Korean choice
// draws the menus in Korean from the next start on, and without a stored choice the page
// follows the user's locale variables even where that locale is not generated.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { freshHome, invoke, scriptedDialogs, until, waitForPage, withApp } from './lib/app.mjs';

const BAD_NAME = '../escape.log';

const KOREAN_MENU_BAR = { lang: 'ko', menus: ['파일', '프로젝트', '편집', '도움말'], view: '시트' };

/** The document's language and the menu bar's titles, once the bar is drawn. */
async function menuBar(session) {
  await until(
    'the menu bar',
    () => session.execute('return document.querySelectorAll(".mb-bar .mb-label").length > 0'),
    15_000,
  );
  return session.execute(`return {
    lang: document.documentElement.lang,
    menus: [...document.querySelectorAll('.mb-bar .mb-menu:not(.mb-switcher) > .mb-label')].map((b) => b.textContent),
    view: document.querySelector('.mb-bar .mb-switcher .mb-label')?.textContent ?? null,
  }`);
}

async function badLogAnswer(session) {
  const answer = await invoke(session, 'write_export_log', { fileName: BAD_NAME, text: 'x' });
  assert.equal(answer.ok, false, 'a name that leaves the log folder is refused');
  return answer.error;
}

test('host errors and native dialogs speak the language the page reported last', async () => {
  const home = freshHome();
  const dialogs = scriptedDialogs(home.root);
  try {
    await withApp({ home, extraEnv: dialogs.env }, async ({ session }) => {
      await waitForPage(session);
      const setLanguage = (lang) => invoke(session, 'set_ui_language', { lang });
      const languageFile = join(home.env.XDG_DATA_HOME, 'com.mirel.tessaplan', 'ui-language.txt');
      // The page reports its own language once at start; ours must come after it.
      await until('the page to report its language', () => existsSync(languageFile), 15_000);

      assert.deepEqual(await setLanguage('ko'), { ok: true, value: null });
      assert.equal(await badLogAnswer(session), `잘못된 로그 이름: ${BAD_NAME}`);
      assert.equal(readFileSync(languageFile, 'latin1'), 'ko');

      assert.deepEqual(await setLanguage('en'), { ok: true, value: null });
      assert.equal(await badLogAnswer(session), `Invalid log name: ${BAD_NAME}`);
      assert.equal(readFileSync(languageFile, 'latin1'), 'en');

      // Only the exact lower-case codes choose English or Korean; the file keeps the last real one.
      for (const other of ['EN', 'en-US', 'ja', '']) {
        await setLanguage(other);
        assert.equal(
          await badLogAnswer(session),
          `不正なログ名: ${BAD_NAME}`,
          `language ${JSON.stringify(other)}`,
        );
      }
      assert.equal(readFileSync(languageFile, 'latin1'), 'ja');

      // A chooser takes its title and filter names from the language of the moment.
      await setLanguage('ko');
      dialogs.answer([{ kind: 'open', answer: null }]);
      assert.deepEqual(await invoke(session, 'pick_project_json'), { ok: true, value: null });
      const asked = dialogs.asked().at(-1);
      assert.equal(asked.title, '프로젝트 열기');
      assert.deepEqual(
        asked.filters.map((f) => [f.name, f.extension]),
        [
          ['Tessaplan Project', 'tspl'],
          ['자동 저장', 'bak'],
          ['이전 형식 (project.json)', 'json'],
        ],
      );
    });
  } finally {
    rmSync(home.root, { recursive: true, force: true });
  }
});

test('a stored Korean choice draws Korean menus and tells the host at the next start', async () => {
  const home = freshHome();
  const dialogs = scriptedDialogs(home.root);
  try {
    await withApp({ home, extraEnv: dialogs.env }, async ({ session }) => {
      await waitForPage(session);
      await session.execute('localStorage.setItem("tessaplan.lang.v1", "ko")');
    });
    await withApp({ home, extraEnv: dialogs.env }, async ({ session, screenshot }) => {
      await waitForPage(session);
      // The page reports its language by itself; the test sends none.
      await until(
        'the host to answer in Korean',
        async () => (await badLogAnswer(session)).startsWith('잘못된'),
        15_000,
      );
      assert.equal(
        readFileSync(join(home.env.XDG_DATA_HOME, 'com.mirel.tessaplan', 'ui-language.txt'), 'latin1'),
        'ko',
      );

      assert.deepEqual(await menuBar(session), KOREAN_MENU_BAR);

      await session.execute(
        'document.querySelector(".mb-bar .mb-menu:not(.mb-switcher) > .mb-label").click()',
      );
      await until(
        'the File menu',
        () => session.execute('return !!document.querySelector(".mb-drop")'),
        5_000,
      );
      const entries = await session.execute(
        'return [...document.querySelectorAll(".mb-drop .mb-entry")].map((e) => e.textContent)',
      );
      assert.ok(
        entries.some((text) => text.startsWith('새 프로젝트…')) &&
          entries.some((text) => text.startsWith('열기…')),
        JSON.stringify(entries),
      );
      assert.ok(existsSync(await screenshot('menu-bar-ko')));
    });
  } finally {
    rmSync(home.root, { recursive: true, force: true });
  }
});

test('LANG names Korean without a generated Korean locale: the page and its menus start in Korean', async () => {
  await withApp({ extraEnv: { LANG: 'ko_KR.UTF-8' } }, async ({ session }) => {
    await waitForPage(session);
    assert.deepEqual(await session.execute('return [navigator.language, ...navigator.languages]'), [
      'ko-KR',
      'ko-KR',
    ]);
    assert.deepEqual(await menuBar(session), KOREAN_MENU_BAR);
  });
});
