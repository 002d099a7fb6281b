// A second window created by the page, as the Hub is: hidden until its page shows it, with its
// own labels, and events between the two windows.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { invoke, until, waitForPage, withApp } from './lib/app.mjs';

async function switchTo(session, url) {
  for (const handle of await session.windowHandles()) {
    await session.command('POST', '/window', { handle });
    if ((await session.url()).endsWith(url)) return handle;
  }
  throw new Error(`no window shows ${url}`);
}

test('a hidden window of the page loads its own page, shows itself and exchanges events', async () => {
  await withApp({}, async ({ session, screenshot }) => {
    await waitForPage(session);
    const created = await invoke(session, 'plugin:webview|create_webview_window', {
      options: { label: 'hub', url: 'index.html?view=hub', title: 'Tessaplan Hub', width: 1040, height: 680, parent: 'main', visible: false },
    });
    assert.deepEqual(created, { ok: true, value: null });
    assert.deepEqual(await invoke(session, 'plugin:window|is_visible', { label: 'hub' }), { ok: true, value: false });

    // The main page listens for calls; the hub's page calls and listens for the reply.
    await session.executeAsync(`const done = arguments[0];
      const ipc = window.__TESSAPLAN_IPC__;
      window.__calls = [];
      const handler = ipc.transformCallback((e) => {
        window.__calls.push(e.payload);
        ipc.invoke('plugin:event|emit_to', { target: 'hub', event: 'aux:reply', payload: { id: e.payload.id, ok: true } });
      });
      ipc.invoke('plugin:event|listen', { event: 'aux:call', target: { kind: 'Any' }, handler }).then(done, done);`);

    await switchTo(session, 'index.html?view=hub');
    await waitForPage(session);
    const hub = await session.executeAsync(`const done = arguments[0];
      const ipc = window.__TESSAPLAN_IPC__;
      const handler = ipc.transformCallback((e) => done({ labels: ipc.metadata, reply: e.payload }));
      ipc.invoke('plugin:event|listen', { event: 'aux:reply', target: { kind: 'Any' }, handler })
        .then(() => ipc.invoke('plugin:event|emit', { event: 'aux:call', payload: { id: 'c1', action: 'ping' } }))
        .then(() => ipc.invoke('plugin:window|show'))
        .catch((e) => done({ error: String(e) }));`);
    assert.equal(hub.error, undefined, hub.error);
    assert.deepEqual(hub.labels, { currentWindow: { label: 'hub' }, currentWebview: { label: 'hub' } });
    assert.deepEqual(hub.reply, { id: 'c1', ok: true });
    assert.deepEqual(await invoke(session, 'plugin:window|is_visible'), { ok: true, value: true });
    await screenshot('hub-window');

    await switchTo(session, 'index.html');
    assert.deepEqual(await session.execute('return window.__calls'), [{ id: 'c1', action: 'ping' }]);
    assert.deepEqual(await invoke(session, 'plugin:window|destroy', { label: 'hub' }), { ok: true, value: null });
    await until('the hub window gone', async () =>
      JSON.stringify(await invoke(session, 'plugin:window|get_all_windows')) === JSON.stringify({ ok: true, value: ['main'] }),
    );
  });
});
