// Calls that once ended the program or slipped past argument decoding, on the real host:
// wrong types to the framework's own commands, deep nesting, repeated members, bodies too
// large. After each the program must still answer.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { invoke, waitForPage, withApp } from './lib/app.mjs';

/** Posts `text` as the JSON body of `command` past the bridge; answers {status, body}. */
function postRaw(session, command, text, headers = {}) {
  return session.executeAsync(
    `const [command, text, headers, done] = arguments;
     fetch('/__ipc/' + encodeURIComponent(command),
           { method: 'POST', headers: { 'content-type': 'application/json', ...headers }, body: text })
       .then(async (r) => done({ status: r.status, body: await r.json() }), (e) => done({ error: String(e) }));`,
    command,
    text,
    headers,
  );
}

async function assertAlive(session, after) {
  const answer = await invoke(session, 'hub_skipped', {});
  assert.ok(
    answer.ok === true && typeof answer.value === 'boolean',
    `alive after ${after}: ${JSON.stringify(answer)}`,
  );
}

test('wrong argument types and deep nesting are argument errors, never the end of the program', async () => {
  await withApp({}, async ({ session }) => {
    await waitForPage(session);
    for (const url of [null, 5, { href: 'https://example.com' }, ['https://example.com']]) {
      const answer = await invoke(session, 'plugin:opener|open_url', { url });
      assert.equal(answer.ok, false);
      assert.match(answer.error, /invalid args `url` for command `plugin:opener\|open_url`/);
      await assertAlive(session, `open_url ${JSON.stringify(url)}`);
    }
    for (const args of [{}, { paths: [] }, { paths: 7 }, { paths: [1] }]) {
      const answer = await invoke(session, 'plugin:path|resolve', args);
      assert.equal(answer.ok, false, JSON.stringify(args));
      await assertAlive(session, `resolve ${JSON.stringify(args)}`);
    }
    const deep = (depth) => '['.repeat(depth) + ']'.repeat(depth);
    for (const depth of [200, 65_000]) {
      const answer = await postRaw(session, 'plugin:event|emit', `{"event":"x","payload":${deep(depth)}}`);
      assert.equal(answer.status, 400);
      assert.match(answer.body, /nesting deeper than 128/);
      await assertAlive(session, `emit nested ${depth} deep`);
    }
    const emitted = await postRaw(session, 'plugin:event|emit', `{"event":"x","payload":${deep(100)}}`);
    assert.equal(emitted.status, 200, 'nesting within the bound is delivered');
  });
});

test('every granted framework command survives fuzzed arguments', { timeout: 600_000 }, async (t) => {
  await withApp({}, async ({ session }) => {
    await waitForPage(session);
    const granted = await invoke(session, '__test_granted', {});
    assert.equal(granted.ok, true, granted.error);
    // These end the session or grab the pointer; their decoding is the same reader's.
    const skipped = /\|(close|destroy|exit|restart|start_dragging)$/;
    const commands = granted.value.filter((name) => !skipped.test(name));
    assert.ok(commands.length > 50, `${commands.length} commands`);
    const summary = await session.executeAsync(
      `const [commands, done] = arguments;
       let seed = 13;
       const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
       const deep = (depth) => depth === 0 ? 1 : [deep(depth - 1)];
       const values = [null, -1, 1.5, 1e300, 18446744073709551615, '', 'a\\u0000b', 'main', 'index.html',
                       [], [1, 'x'], {}, { label: 5 }, { kind: 'Any' }, true, deep(60), 'x'.repeat(70000)];
       const keys = ['event', 'handler', 'target', 'eventId', 'payload', 'label', 'url', 'path', 'paths', 'ext',
                     'options', 'x', 'y', 'width', 'title', 'parent', 'center', 'value', 'code'];
       const payloads = () => {
         const list = [null, 7, 'text', [], {}];
         for (let i = 0; i < 25; i += 1) {
           const args = {};
           for (let k = 0; k < 1 + random(4); k += 1) args[keys[random(keys.length)]] = values[random(values.length)];
           list.push(args);
         }
         return list;
       };
       (async () => {
         let calls = 0, resolved = 0, rejected = 0;
         for (const command of commands) {
           for (const args of payloads()) {
             calls += 1;
             await window.__TESSAPLAN_IPC__.invoke(command, args).then(() => { resolved += 1; }, () => { rejected += 1; });
           }
         }
         done({ calls, resolved, rejected });
       })().catch((e) => done({ error: String(e) }));`,
      commands,
    );
    assert.equal(summary.error, undefined, summary.error);
    assert.equal(summary.resolved + summary.rejected, summary.calls, 'every call answered');
    await assertAlive(session, `${summary.calls} fuzzed framework calls`);
    t.diagnostic(
      `${summary.calls} calls to ${commands.length} framework commands: ${summary.resolved} answered, ${summary.rejected} refused`,
    );
  });
});

test('a repeated member and a body too large are refused before anything is written', async () => {
  const out = mkdtempSync(join(tmpdir(), 'tessaplan-call-faults-'));
  await withApp({}, async ({ session }) => {
    await waitForPage(session);
    const repeated = await postRaw(
      session,
      'write_files_to_dir',
      JSON.stringify({ dir: out, files: [] }).replace(
        '[]',
        '[{"relPath":"a.png","base64":"!!!!","base64":"QQ=="}]',
      ),
    );
    assert.equal(repeated.status, 400);
    assert.match(repeated.body, /duplicate field `base64`/);
    assert.equal(existsSync(join(out, 'a.png')), false);

    // Declared too large: refused before the body is read.
    const declared = await postRaw(session, 'path_exists', '{"path":"/"}', { 'x-body-length': '3000000000' });
    assert.equal(declared.status, 413);
    assert.match(declared.body, /larger than/);
    // Nothing declared, and longer than any small command takes: refused while reading.
    const undeclared = await postRaw(session, 'path_exists', JSON.stringify({ path: 'x'.repeat(5 << 20) }));
    assert.equal(undeclared.status, 400);
    assert.match(undeclared.body, /larger than/);
    await assertAlive(session, 'refused bodies');

    // A fault text quotes what the page sent at most as an excerpt.
    const quoted = await invoke(session, 'prune_dir', { dir: out, sub: 'x'.repeat(100_000), keep: [] });
    assert.equal(quoted.ok, false);
    assert.ok(quoted.error.length < 1100, `${quoted.error.length} characters`);
  });
});
