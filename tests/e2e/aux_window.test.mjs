// A second window of the page, as the Hub is: it loads its own view, shows itself once drawn,
// carries its own labels, and exchanges events with window "main".

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { invoke, until, waitForPage, withApp } from './lib/app.mjs';
import { switchToView } from './lib/editor.mjs';

test('the Hub window loads its own page, shows itself and exchanges events with the editor', async () => {
  await withApp({ extraEnv: { TESSAPLAN_TEST_SKIP_HUB: '0' } }, async ({ session, screenshot }) => {
    await waitForPage(session);
    // The editor listens for a probe event and answers the window that sent it.
    await session.executeAsync(`const done = arguments[0];
      const ipc = window.__TESSAPLAN_IPC__;
      window.__calls = [];
      const handler = ipc.transformCallback((e) => {
        window.__calls.push(e.payload);
        ipc.invoke('plugin:event|emit_to', { target: 'hub', event: 'probe:reply', payload: { id: e.payload.id, ok: true } });
      });
      ipc.invoke('plugin:event|listen', { event: 'probe:call', target: { kind: 'Any' }, handler }).then(done, done);`);

    await switchToView(session, 'hub');
    await waitForPage(session);
    await until(
      'the Hub to show itself',
      async () => (await invoke(session, 'plugin:window|is_visible')).value === true,
    );
    const hub = await session.executeAsync(`const done = arguments[0];
      const ipc = window.__TESSAPLAN_IPC__;
      const handler = ipc.transformCallback((e) => done({ labels: ipc.metadata, reply: e.payload }));
      ipc.invoke('plugin:event|listen', { event: 'probe:reply', target: { kind: 'Any' }, handler })
        .then(() => ipc.invoke('plugin:event|emit', { event: 'probe:call', payload: { id: 'c1', action: 'ping' } }))
        .catch((e) => done({ error: String(e) }));`);
    assert.equal(hub.error, undefined, hub.error);
    assert.deepEqual(hub.labels, {
      currentWindow: { label: 'hub' },
      currentWebview: { label: 'hub' },
      testHooks: true,
    });
    assert.deepEqual(hub.reply, { id: 'c1', ok: true });
    await screenshot('hub-window');

    await switchToView(session, 'main');
    assert.deepEqual(await session.execute('return window.__calls'), [{ id: 'c1', action: 'ping' }]);
    assert.deepEqual(await invoke(session, 'plugin:window|destroy', { label: 'hub' }), {
      ok: true,
      value: null,
    });
    await until(
      'the hub window gone',
      async () =>
        JSON.stringify(await invoke(session, 'plugin:window|get_all_windows')) ===
        JSON.stringify({ ok: true, value: ['main'] }),
    );
  });
});
