// The window "main" of the real program, its page from the embedded assets, and its bridge.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { test } from 'node:test';

import { freshHome, invoke, until, waitForPage, withApp } from './lib/app.mjs';

test('window "main" is 1280 x 800, titled "Tessaplan", and shows the embedded page', async () => {
  await withApp({}, async ({ session, screenshot }) => {
    await waitForPage(session);
    const rect = await session.windowRect();
    assert.equal(rect.width, 1280);
    assert.equal(rect.height, 800);
    assert.deepEqual(await invoke(session, 'plugin:window|title'), { ok: true, value: 'Tessaplan' });
    assert.equal(await session.title(), 'Tessaplan');

    const page = await session.execute(`return {
      href: document.location.href,
      secure: window.isSecureContext,
      uuid: typeof crypto.randomUUID,
      labels: window.__TESSAPLAN_IPC__.metadata,
      browser: window.__TESSAPLAN_BROWSER__ === true,
    }`);
    assert.match(page.href, /^tessaplan:\/\/localhost\//);
    assert.equal(page.secure, true);
    assert.equal(page.uuid, 'function');
    assert.equal(page.browser, false, 'the host bridge was injected before the page shell ran');
    // A test build tells its pages so; a release build never does.
    assert.deepEqual(page.labels, {
      currentWindow: { label: 'main' },
      currentWebview: { label: 'main' },
      testHooks: true,
    });

    const served = await session.executeAsync(`const done = arguments[0];
      fetch('/index.html').then(async (r) => done({
        status: r.status,
        type: r.headers.get('content-type'),
        csp: r.headers.get('content-security-policy'),
        text: await r.text(),
      }), (e) => done({ error: String(e) }));`);
    assert.equal(served.status, 200);
    assert.match(served.type, /^text\/html/);
    assert.match(served.csp, /script-src 'self' 'wasm-unsafe-eval' blob:/);
    assert.match(served.text, /<div id="root">/);
    await screenshot('main-window');
  });
});

test('host events reach the listening page, and stop after unlisten', async () => {
  await withApp({}, async ({ session }) => {
    await waitForPage(session);
    const heard = await session.executeAsync(`const done = arguments[0];
      const ipc = window.__TESSAPLAN_IPC__;
      const got = [];
      const marks = [];
      const handler = ipc.transformCallback((event) => got.push(event));
      // Events reach a page in the order they were sent: once a later mark has arrived, every
      // event sent before it that was going to arrive has arrived.
      const markHandler = ipc.transformCallback((event) => marks.push(event.payload));
      const mark = async (n) => {
        await ipc.invoke('plugin:event|emit', { event: 'test:mark', payload: n });
        for (const end = Date.now() + 20000; marks.length < n; ) {
          if (Date.now() > end) throw new Error('mark ' + n + ' never arrived');
          await new Promise((r) => setTimeout(r, 20));
        }
      };
      (async () => {
        await ipc.invoke('plugin:event|listen', { event: 'test:mark', target: { kind: 'Any' }, handler: markHandler });
        const eventId = await ipc.invoke('plugin:event|listen', { event: 'test:ping', target: { kind: 'Any' }, handler });
        await ipc.invoke('plugin:event|emit', { event: 'test:ping', payload: { text: '日本語' } });
        await ipc.invoke('plugin:event|emit_to', { target: 'main', event: 'test:ping', payload: 2 });
        await ipc.invoke('plugin:event|emit_to', { target: 'hub', event: 'test:ping', payload: 3 });
        await mark(1);
        await ipc.invoke('plugin:event|unlisten', { event: 'test:ping', eventId });
        await ipc.invoke('plugin:event|emit', { event: 'test:ping', payload: 4 });
        await mark(2);
        done({ eventId, got });
      })().catch((e) => done({ error: String(e) }));`);
    assert.equal(heard.error, undefined, heard.error);
    assert.deepEqual(
      heard.got.map((e) => e.payload),
      [{ text: '日本語' }, 2],
    );
    assert.ok(heard.got.every((e) => e.event === 'test:ping' && e.id === heard.eventId));
  });
});

test('local storage of our origin persists across restarts', async () => {
  const home = freshHome();
  try {
    await withApp({ home }, async ({ session }) => {
      await waitForPage(session);
      await session.execute('localStorage.setItem("tessaplan.e2e.v1", "kept")');
    });
    await withApp({ home }, async ({ session }) => {
      await waitForPage(session);
      assert.equal(await session.execute('return localStorage.getItem("tessaplan.e2e.v1")'), 'kept');
    });
  } finally {
    rmSync(home.root, { recursive: true, force: true });
  }
});

test('the window carries the program icon at the usual sizes', async () => {
  await withApp({}, async ({ session, display }) => {
    await waitForPage(session);
    const tree = execFileSync('xwininfo', ['-display', display, '-root', '-children'], { encoding: 'utf8' });
    const id = tree.match(/^\s*(0x[0-9a-f]+) "Tessaplan"/m)?.[1];
    assert.ok(id, 'the window "main" is on the display');
    // xprop draws each size of _NET_WM_ICON under an "Icon (w x h):" line.
    let sizes = [];
    await until('the icon property', async () => {
      const args = ['-display', display, '-len', '2000000', '-id', id, '_NET_WM_ICON'];
      const text = execFileSync('xprop', args, { encoding: 'utf8' });
      sizes = [...text.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => Number(m[1]));
      return sizes.length > 0;
    });
    assert.deepEqual(sizes, [16, 24, 32, 48, 64, 256]);
  });
});
