// Calls from the page to the host's own commands through the real IPC channel.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { invoke, waitForPage, withApp } from './lib/app.mjs';

test('program commands answer, reject bad arguments and unknown names', async () => {
  // Without the test build's request to skip it, the program never skips the Hub.
  await withApp({ extraEnv: { TESSAPLAN_TEST_SKIP_HUB: '0' } }, async ({ session }) => {
    await waitForPage(session);
    assert.deepEqual(await invoke(session, 'hub_skipped', {}), { ok: true, value: false });

    const dirty = await invoke(session, 'set_dirty', {});
    assert.equal(dirty.ok, false);
    assert.match(dirty.error, /\bdirty\b/);
    assert.match(dirty.error, /set_dirty/);

    for (const name of ['no_such_command', 'Set_dirty', 'set_dirty ', 'set_dirt']) {
      assert.deepEqual(
        await invoke(session, name, {}),
        { ok: false, error: `command ${name} not found` },
        name,
      );
    }

    // An asynchronous command answers from its task on a worker thread.
    const asynchronous = await invoke(session, 'save_begin', {});
    assert.equal(asynchronous.ok, false);
    assert.match(asynchronous.error, /\bdir\b/);

    const malformed = await session.executeAsync(`const done = arguments[0];
      fetch('/__ipc/hub_skipped', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"a":' })
        .then(async (r) => done({ status: r.status, body: await r.json() }), (e) => done({ error: String(e) }));`);
    assert.equal(malformed.status, 400);
    assert.match(malformed.body, /not valid JSON/);
  });
});

test('a raw body carries a Japanese path in a percent-encoded header to the host intact', async () => {
  await withApp({}, async ({ session }) => {
    await waitForPage(session);
    const path = '/tmp/プロジェクト 日本語/絵コンテ #1%.png';
    const bytes = [0, 1, 2, 254, 255];
    const echoed = await invoke(
      session,
      '__test_echo',
      { __bytes: bytes },
      { headers: { 'x-path': encodeURIComponent(path) } },
    );
    assert.equal(echoed.ok, true, echoed.error);
    assert.equal(echoed.value.size, bytes.length);
    assert.equal(echoed.value.headers['x-path'], encodeURIComponent(path));
    assert.equal(echoed.value.decoded['x-path'], path);
    assert.equal(echoed.value.headers['content-type'], 'application/octet-stream');
    assert.equal(echoed.value.window, 'main');

    // The same call with a JSON body reaches the host as JSON.
    const json = await invoke(session, '__test_echo', { dir: '日本語' });
    assert.deepEqual(json.value.json, { dir: '日本語' });
  });
});

test('framework commands run only where the access tables allow them', async () => {
  await withApp({}, async ({ session }) => {
    await waitForPage(session);
    for (const refused of [
      'plugin:window|hide',
      'plugin:window|set_title',
      'plugin:dialog|message',
      'plugin:process|exit',
    ]) {
      assert.deepEqual(await invoke(session, refused, {}), {
        ok: false,
        error: `Command ${refused} not allowed by ACL`,
      });
    }
    assert.deepEqual(await invoke(session, 'plugin:app|name'), { ok: true, value: 'Tessaplan' });
    assert.deepEqual(await invoke(session, 'plugin:app|version'), { ok: true, value: '0.5.3' });
    assert.deepEqual(await invoke(session, 'plugin:window|is_visible'), { ok: true, value: true });
    const opened = await invoke(session, 'plugin:opener|open_url', { url: 'file:///etc/passwd' });
    assert.equal(opened.ok, false);
    assert.match(opened.error, /^Not allowed to open url file:\/\/\/etc\/passwd/);
  });
});
