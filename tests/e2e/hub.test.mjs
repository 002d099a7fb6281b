// The Hub and the crash screen in the real program: a start without a project shows the Hub
// over the editor, centred on it; a project created there gets its folder and becomes current
// and recent; the Hub lists recent projects (missing ones greyed) while Open Recent keeps ten;
// the Hub's Quit asks natively when the editor does not answer and holds unsaved work; a
// render failure shows the crash screen, which says truthfully whether the work was kept.

import assert from 'node:assert/strict';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { freshHome, invoke, scriptedDialogs, until, waitForPage, withApp } from './lib/app.mjs';
import {
  ROW1_PICTURE,
  editorReady,
  pointerPath,
  setFieldValue,
  stagePoint,
  switchToView,
  withEditor,
} from './lib/editor.mjs';

const work = mkdtempSync(join(tmpdir(), 'tessaplan-hub-'));
after(() => {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

const withHub = { TESSAPLAN_TEST_SKIP_HUB: '0', LANG: 'en_US.UTF-8' };

/**
 * Waits until the Hub is drawn and shown. It is made hidden and shows itself once drawn; until
 * then the display holds it at its corner, so its rectangle is the final one only after that.
 */
async function hubReady(session) {
  await switchToView(session, 'hub');
  await waitForPage(session);
  await until('the Hub panel', () => session.execute(`return !!document.querySelector('.hub-new')`));
  await until(
    'the Hub shown',
    async () => (await invoke(session, 'plugin:window|is_visible', { label: 'hub' })).value === true,
  );
}

const clickText = (session, selector, text) =>
  session.execute(
    `const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);
     if (el) el.click();
     return !!el;`,
    selector,
    text,
  );

test('a start without a project shows the Hub centred over the editor, and a project is created there', async () => {
  const home = freshHome(join(work, 'create'));
  const location = join(work, 'Projects');
  mkdirSync(join(location, 'Untitled'), { recursive: true });
  await withApp({ home, extraEnv: withHub }, async ({ session, screenshot }) => {
    await editorReady(session);
    await until('the dimming layer', () => session.execute(`return !!document.querySelector('.hub-behind')`));
    const main = await session.windowRect();
    await hubReady(session);
    const hub = await session.windowRect();
    assert.deepEqual({ w: hub.width, h: hub.height }, { w: 1040, h: 680 });
    assert.deepEqual(
      { x: hub.x - main.x, y: hub.y - main.y },
      { x: 120, y: 60 },
      JSON.stringify({ main, hub }),
    );
    assert.equal(
      await session.execute(
        `return document.querySelector('.hub-row-buttons .tp-button:not(.primary)')?.textContent ?? null`,
      ),
      'Open Other File…',
      'no Cancel at start',
    );

    await setFieldValue(session, '.hub-location-row input', location);
    // "Untitled" is taken there: the free name is suggested.
    await until(
      'the suggested name',
      async () =>
        (await session.execute(`return document.querySelector('.hub-field input').value`)) === 'Untitled-01',
    );
    await setFieldValue(session, '.hub-field input', 'Board');
    await screenshot('hub-before-create');
    assert.ok(await clickText(session, '.tp-button', 'Create'));

    const file = join(location, 'Board', 'Board.tspl');
    await until('the new project on disk', () => existsSync(file));
    await switchToView(session, 'main');
    await until('the Hub to close', async () => (await session.windowHandles()).length === 1, 20_000);
    await until(
      'the new project in the editor',
      async () =>
        (await session.execute(`return document.querySelector('.lt-projname')?.textContent`)) === 'Board',
    );
    assert.equal(await session.execute(`return !!document.querySelector('.hub-behind')`), false);
    const manifest = JSON.parse(readFileSync(file, 'utf8'));
    assert.equal(manifest.name, 'Board');
    assert.ok(
      readdirSync(join(location, 'Board')).includes('Pages'),
      readdirSync(join(location, 'Board')).join(','),
    );
    const recent = JSON.parse(await session.execute(`return localStorage.getItem('tessaplan.recent.v1')`));
    assert.equal(recent[0].file, file);
    assert.ok(await session.execute(`return !document.querySelector('.lt-dirty')`), 'a new project is saved');
  });
});

test('the Hub lists recent projects with missing ones greyed; Open Recent keeps ten and names equal names apart', async () => {
  const home = freshHome(join(work, 'recent'));
  const film = (holder) => {
    const folder = join(work, holder, 'Film');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'Film.tspl'), '{}');
    return join(folder, 'Film.tspl');
  };
  const entries = [
    { file: film('Work'), name: 'Film', openedAt: 1_700_000_000_000 },
    { file: film('Old'), name: 'Film', openedAt: 1_690_000_000_000 },
    { file: join(work, 'Gone', 'Gone', 'Gone.tspl'), name: 'Gone', openedAt: 1_680_000_000_000 },
    ...Array.from({ length: 9 }, (_, i) => ({
      file: join(work, `P${i}`, `P${i}.tspl`),
      name: `P${i}`,
      openedAt: 1_600_000_000_000 - i,
    })),
  ];
  await withApp({ home }, async ({ session }) => {
    await waitForPage(session);
    await session.execute(
      `localStorage.setItem('tessaplan.recent.v1', arguments[0])`,
      JSON.stringify(entries),
    );
  });
  await withApp({ home, extraEnv: withHub }, async ({ session, screenshot }) => {
    await editorReady(session);
    const menu = await session.execute(`
      document.querySelector('.mb-bar .mb-menu:not(.mb-switcher) > .mb-label').click();
      return true;`);
    assert.ok(menu);
    await until('the File menu', () => session.execute(`return !!document.querySelector('.mb-drop')`));
    await session.execute(
      `[...document.querySelectorAll('.mb-drop .mb-sub > .mb-entry')].find((e) => e.textContent.startsWith('Open Recent')).click()`,
    );
    await until('the Open Recent submenu', () =>
      session.execute(`return !!document.querySelector('.mb-subdrop')`),
    );
    const labels = await session.execute(
      `return [...document.querySelectorAll('.mb-subdrop .mb-entry')].map((e) => e.textContent)`,
    );
    assert.equal(labels.length, 10, JSON.stringify(labels));
    assert.deepEqual(labels.slice(0, 3), ['Film \u2014 Work', 'Film \u2014 Old', 'Gone']);

    await hubReady(session);
    await until(
      'missing entries found',
      async () =>
        (await session.execute(`return document.querySelectorAll('.hub-entry.missing').length`)) === 10,
    );
    const shown = await session.execute(`return [...document.querySelectorAll('.hub-entry')].map((e) => ({
      name: e.querySelector('.hub-entry-name').textContent, missing: e.classList.contains('missing') }))`);
    assert.equal(shown.length, 12);
    assert.deepEqual(shown.slice(0, 3), [
      { name: 'Film', missing: false },
      { name: 'Film', missing: false },
      { name: 'Gone', missing: true },
    ]);
    for (const lang of ['ja', 'en', 'ko']) {
      await switchToView(session, 'main');
      await invoke(session, 'plugin:event|emit', { event: 'lang:changed', payload: lang });
      await switchToView(session, 'hub');
      await until(
        `the Hub in ${lang}`,
        async () => (await session.execute('return document.documentElement.lang')) === lang,
      );
      await session.executeAsync(
        `const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
      );
      assert.ok(existsSync(await screenshot(`hub-${lang}`)));
    }
  });
});

test('the Hub may call the editor and only the editor answers it', async () => {
  await withApp({ extraEnv: withHub }, async ({ session }) => {
    await editorReady(session);
    const fromMain = await invoke(session, 'plugin:event|emit', {
      event: 'aux:call',
      payload: { id: 'x', action: 'quit' },
    });
    assert.equal(fromMain.ok, false, 'window "main" may not send a Hub request');
    await hubReady(session);
    const fromHub = await invoke(session, 'plugin:event|emit', {
      event: 'aux:reply',
      payload: { id: 'x', ok: true, value: true },
    });
    assert.equal(fromHub.ok, false, 'the Hub may not send an answer');
  });
});

test('Quit in the Hub asks natively when the editor does not answer and holds unsaved work', async () => {
  const home = freshHome(join(work, 'quit'));
  const dialogs = scriptedDialogs(home.root);
  dialogs.answer([{ kind: 'confirm', answer: false }]);
  await withApp({ home, extraEnv: { ...withHub, ...dialogs.env } }, async ({ session }) => {
    await editorReady(session);
    assert.deepEqual(await invoke(session, 'set_dirty', { dirty: true }), { ok: true, value: null });
    // The editor's page stops answering for a while.
    await session.execute(
      `setTimeout(() => { const end = Date.now() + 6000; while (Date.now() < end); }, 300)`,
    );
    await hubReady(session);
    await new Promise((done) => setTimeout(done, 400));
    assert.ok(await clickText(session, '.tp-button', 'Quit Tessaplan'));
    await until('the native question', () => dialogs.asked().some((q) => q.kind === 'confirm'), 15_000);
    const asked = dialogs.asked().find((q) => q.kind === 'confirm');
    assert.match(asked.message, /not responding/);
    assert.ok((await session.windowHandles()).length >= 1, 'declining keeps the program running');
  });
});

test('a render failure shows the crash screen, which says whether the work was kept', async () => {
  await withEditor(
    async ({ session, screenshot, dialogs, home }) => {
      const at = await stagePoint(session, ROW1_PICTURE);
      await pointerPath(
        session,
        [-30, 0, 30].map((dx) => ({ x: at.x + dx, y: at.y })),
      );
      await until('the dirty dot', () => session.execute(`return !!document.querySelector('.lt-dirty')`));
      await new Promise((done) => setTimeout(done, 600));

      await session.execute(`window.__tsplFailRender(new Error('drawing the sheet failed'))`);
      await until('the crash screen', () =>
        session.execute(`return !!document.querySelector('.crash-screen[role="alert"]')`),
      );
      await until(
        'the rescue',
        async () =>
          (await session.execute(`return document.querySelector('[data-rescue]').dataset.rescue`)) !==
          'saving',
        60_000,
      );
      assert.equal(
        await session.execute(`return document.querySelector('[data-rescue]').dataset.rescue`),
        'saved',
      );
      assert.equal(await session.execute(`return document.querySelector('.crash-reload').disabled`), false);
      assert.ok(
        await session.execute(
          `return [...document.querySelectorAll('.crash-box .tp-button')].some((b) => b.textContent === 'Open the error log')`,
        ),
      );
      const kept = join(home.env.XDG_DATA_HOME, 'com.mirel.tessaplan', 'Auto Saves');
      assert.ok(
        readdirSync(kept).some((name) => name.endsWith('.bak')),
        readdirSync(kept).join(','),
      );
      await screenshot('crash-saved');
      const log = readFileSync(
        join(home.env.XDG_STATE_HOME, 'com.mirel.tessaplan', 'logs', 'error.log'),
        'utf8',
      );
      assert.match(log, /\n\[render\] /);

      // After a reload the start-up offers the kept work.
      dialogs.answer([{ kind: 'confirm', answer: false }]);
      await session.execute(`document.querySelector('.crash-reload').click()`);
      await until(
        'the offer of the autosave',
        () => dialogs.asked().some((q) => q.kind === 'confirm'),
        30_000,
      );
    },
    { home: freshHome(join(work, 'crash')) },
  );

  await withApp({ extraEnv: { LANG: 'en_US.UTF-8' } }, async ({ session, screenshot }) => {
    await editorReady(session);
    await session.execute(`window.__tsplRescue = () => Promise.reject(new Error('the disk is full'))`);
    await session.execute(`window.__tsplFailRender('a thrown text')`);
    await until(
      'the rescue outcome',
      async () =>
        (await session.execute(`return document.querySelector('[data-rescue]')?.dataset.rescue ?? null`)) ===
        'notSaved',
    );
    assert.equal(await session.execute(`return document.querySelector('[data-rescue]').className`), 'bad');
    assert.equal(
      await session.execute(
        `return document.querySelector('.crash-box pre').textContent.includes('a thrown text')`,
      ),
      true,
    );
    await screenshot('crash-not-saved');
  });
});
