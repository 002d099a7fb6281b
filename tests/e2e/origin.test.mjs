// Only the program's own pages may call the host: other origins never load, and windows the
// page creates show only the program's own pages.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { test } from 'node:test';

import { invoke, waitForPage, withApp } from './lib/app.mjs';

async function withServer(body) {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.setHeader('content-type', 'text/html');
    response.end(`<script>fetch('tessaplan://localhost/__ipc/hub_skipped', {method: 'POST', body: '{}',
      headers: {'content-type': 'application/json'}}).then((r) => r.text()).then((t) => document.title = 'reached ' + t,
      (e) => document.title = 'refused ' + e);</script>`);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  try {
    return await body(`http://127.0.0.1:${server.address().port}/`, requests);
  } finally {
    await new Promise((done) => server.close(done));
  }
}

test('navigation to another origin is refused and the page stays ours', async () => {
  await withServer(async (url, requests) => {
    await withApp({}, async ({ session }) => {
      await waitForPage(session);
      await session.execute('window.__marker = 42; location.href = arguments[0];', url);
      await new Promise((done) => setTimeout(done, 1500));
      assert.match(await session.url(), /^tessaplan:\/\/localhost\/index\.html/);
      assert.equal(await session.execute('return window.__marker'), 42, 'the same document is still loaded');
      assert.deepEqual(requests, [], 'the other origin was never asked for its page');

      await session.execute(
        'const link = document.createElement("a"); link.href = arguments[0]; document.body.append(link); link.click();',
        url,
      );
      await new Promise((done) => setTimeout(done, 1000));
      assert.equal(await session.execute('return window.__marker'), 42);
      assert.deepEqual(requests, []);
    });
  });
});

test('windows created by the page load only app-relative URLs', async () => {
  await withServer(async (url, requests) => {
    await withApp({}, async ({ session }) => {
      await waitForPage(session);
      const outside = await invoke(session, 'plugin:webview|create_webview_window', {
        options: { label: 'outside', url, title: 'x', width: 400, height: 300 },
      });
      assert.equal(outside.ok, false);
      assert.match(outside.error, /own pages/);
      for (const url of ['//127.0.0.1/x', 'file:///etc/passwd', 'javascript:alert(1)']) {
        const refused = await invoke(session, 'plugin:webview|create_webview_window', {
          options: { label: 'x', url },
        });
        assert.equal(refused.ok, false, url);
      }
      assert.deepEqual(await invoke(session, 'plugin:window|get_all_windows'), { ok: true, value: ['main'] });

      assert.deepEqual(requests, []);
    });
  });
});
