// Closing window "main" with unsaved changes: the page is asked first, a silent page gets the
// native question after 4 s, and the program's own exit status is checked.

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';

import { freshHome, invoke, scriptedDialogs, sleep, until, waitForPage, withApp } from './lib/app.mjs';

const QUESTION = 'The window is not responding. Exit Tessaplan?\nUnsaved changes will be lost.';
const ACK_DELAY_MS = 4_000;
// A bound for a loaded machine, not a speed measure.
const LATE_MS = 10_000;
// How long the first native box stays on screen: long enough that the watchdogs of requests
// sent one after another wake while it is open, however slowly a loaded machine sends them.
const BOX_OPEN_MS = 12_000;

// Calls made by the test carry this header; the page's own calls do not.
const AS_TEST = { headers: { 'x-tessaplan-e2e': 'test' } };

function call(session, command, args) {
  return invoke(session, command, args, AS_TEST);
}

/**
 * Makes the page's own answers to a close request go nowhere, as in a page whose script hangs:
 * its calls of these commands never reach the host. The test's own calls still do.
 */
async function silencePage(
  session,
  commands = ['close_ack', 'quit_app', 'confirm_dialog', 'message_dialog'],
) {
  await session.execute(
    `const blocked = new Set(arguments[0].map((name) => '/__ipc/' + name));
     const real = window.fetch.bind(window);
     window.fetch = (input, init) => {
       const path = new URL(typeof input === 'string' ? input : input.url, location.href).pathname;
       const fromTest = new Headers((init && init.headers) || {}).get('x-tessaplan-e2e') === 'test';
       return blocked.has(path) && !fromTest ? new Promise(() => undefined) : real(input, init);
     };`,
    commands,
  );
}

/** Collects "app:confirm-close" in the page; with `ack`, acknowledges each at once as the test. */
async function hearCloseRequests(session, { ack = false } = {}) {
  const result = await session.executeAsync(
    `const [ack, done] = arguments;
     const ipc = window.__TESSAPLAN_IPC__;
     window.__e2eHeard = [];
     const handler = ipc.transformCallback((event) => {
       window.__e2eHeard.push(event);
       if (ack) ipc.invoke('close_ack', { id: event.payload }, { headers: { 'x-tessaplan-e2e': 'test' } });
     });
     ipc.invoke('plugin:event|listen', { event: 'app:confirm-close', target: { kind: 'Any' }, handler })
       .then(() => done({ ok: true }), (e) => done({ error: String(e) }));`,
    ack,
  );
  assert.equal(result.error, undefined, result.error);
}

function heard(session) {
  return session.execute('return window.__e2eHeard.map((e) => ({ event: e.event, payload: e.payload }))');
}

async function closeMain(session) {
  assert.deepEqual(await call(session, 'plugin:window|close', { label: 'main' }), { ok: true, value: null });
}

/** A close that is let through: the page may be gone before the driver hears its answer. */
async function closeMainForGood(session) {
  await call(session, 'plugin:window|close', { label: 'main' }).catch(() => undefined);
}

/** The native questions of the close watchdog asked so far. */
function watchdogQuestions(dialogs) {
  return dialogs.asked().filter((q) => q.message === QUESTION);
}

async function withDialogs(answers, body) {
  const home = freshHome();
  const dialogs = scriptedDialogs(home.root);
  dialogs.answer(answers);
  try {
    await withApp({ home, extraEnv: dialogs.env }, async (app) => {
      await waitForPage(app.session);
      // The host's messages in English whatever the page chose for itself.
      assert.deepEqual(await call(app.session, 'set_ui_language', { lang: 'en' }), { ok: true, value: null });
      await body(app, dialogs);
    });
  } finally {
    rmSync(home.root, { recursive: true, force: true });
  }
}

test('a silent page: close requests are held, asked natively once after 4 s, and OK exits with 0', async () => {
  await withDialogs(
    [
      // The user takes a while to answer, so the later watchdogs find the box on screen.
      { kind: 'confirm', answer: false, delayMs: BOX_OPEN_MS },
      { kind: 'confirm', answer: true },
    ],
    async ({ session, program }, dialogs) => {
      await silencePage(session);
      await hearCloseRequests(session);
      assert.deepEqual(await call(session, 'set_dirty', { dirty: true }), { ok: true, value: null });

      // Three requests in a row: three ids, one native question, Cancel keeps the window.
      const first = Date.now();
      for (let i = 0; i < 3; i += 1) await closeMain(session);
      const sent = Date.now() - first;
      assert.ok(sent < BOX_OPEN_MS - 2_000, `the three requests took ${sent} ms to send`);
      await until(
        'three close requests in the page',
        async () => (await heard(session)).length === 3,
        LATE_MS,
      );
      assert.deepEqual(
        await heard(session),
        [1, 2, 3].map((payload) => ({ event: 'app:confirm-close', payload })),
      );
      assert.ok(
        watchdogQuestions(dialogs).every((q) => q.timeMs >= first + ACK_DELAY_MS),
        'nothing is asked natively before 4 s',
      );

      await until('the native question', () => watchdogQuestions(dialogs).length > 0, ACK_DELAY_MS + LATE_MS);
      // Proving that the later watchdogs stay quiet takes waiting until the box is answered.
      const shownAt = watchdogQuestions(dialogs)[0].timeMs;
      await sleep(Math.max(0, shownAt + BOX_OPEN_MS + 500 - Date.now()));
      const asked = watchdogQuestions(dialogs);
      assert.equal(asked.length, 1, JSON.stringify(asked));
      assert.equal(asked[0].kind, 'confirm');
      assert.equal(asked[0].title, 'Tessaplan');
      assert.equal(asked[0].owner, 'main');
      assert.equal(asked[0].answer, false);
      assert.ok(
        asked[0].timeMs >= first + ACK_DELAY_MS,
        `asked ${asked[0].timeMs - first} ms after the close`,
      );
      assert.ok(asked[0].timeMs < first + ACK_DELAY_MS + LATE_MS);
      assert.deepEqual(await session.windowHandles().then((h) => h.length), 1, 'Cancel keeps the window');
      assert.equal(program.running(), true);

      // A later request asks again after its own 4 s; OK ends the program with code 0.
      const second = Date.now();
      await closeMain(session);
      assert.equal(await program.exitCode(ACK_DELAY_MS + LATE_MS), 0);
      const again = watchdogQuestions(dialogs);
      assert.equal(again.length, 2);
      assert.equal(again[1].answer, true);
      assert.ok(
        again[1].timeMs >= second + ACK_DELAY_MS,
        `asked ${again[1].timeMs - second} ms after the close`,
      );
    },
  );
});

test('an acknowledged close request asks nothing natively; without unsaved changes the window just closes', async () => {
  await withDialogs([{ kind: 'confirm', answer: true }], async ({ session, program }, dialogs) => {
    await silencePage(session);
    await hearCloseRequests(session, { ack: true });
    await call(session, 'set_dirty', { dirty: true });

    await closeMain(session);
    await sleep(ACK_DELAY_MS + 2_000);
    assert.deepEqual(await heard(session), [{ event: 'app:confirm-close', payload: 1 }]);
    assert.deepEqual(dialogs.asked(), [], 'the acknowledgement kept the native question away');
    assert.equal(program.running(), true);

    // A lower id than the one acknowledged changes nothing; malformed arguments are refused.
    assert.deepEqual(await call(session, 'close_ack', { id: 0 }), { ok: true, value: null });
    assert.equal((await call(session, 'close_ack', { id: 'one' })).ok, false);
    assert.equal((await call(session, 'set_dirty', {})).ok, false);

    // The unsaved changes were saved: the next close goes through at once, with no event.
    await call(session, 'set_dirty', { dirty: false });
    await closeMainForGood(session);
    assert.equal(await program.exitCode(LATE_MS), 0);
    assert.deepEqual(dialogs.asked(), []);
  });
});

test('the editor page answers a close request itself and the program ends with code 0', async () => {
  await withDialogs([], async ({ session, program }, dialogs) => {
    // The host believes in unsaved changes; the page's document has none, so it asks nothing.
    await call(session, 'set_dirty', { dirty: true });
    await closeMainForGood(session);
    assert.equal(await program.exitCode(ACK_DELAY_MS + LATE_MS), 0);
    assert.deepEqual(watchdogQuestions(dialogs), [], 'the page acknowledged within 4 s');
  });
});

test('local storage first written just before the program ends is there at the next start', async () => {
  // The first write of a fresh home creates the storage on disk; the session ends right after
  // it. Several homes, as a lost write shows only some of the time.
  for (let round = 1; round <= 4; round += 1) {
    const home = freshHome();
    try {
      await withApp({ home }, async ({ session }) => {
        await waitForPage(session);
        await session.execute('localStorage.setItem("tessaplan.lang.v1", "ko")');
      });
      await withApp({ home }, async ({ session }) => {
        await waitForPage(session);
        assert.equal(
          await session.execute('return localStorage.getItem("tessaplan.lang.v1")'),
          'ko',
          `home ${round}`,
        );
      });
    } finally {
      rmSync(home.root, { recursive: true, force: true });
    }
  }
});

test('local storage written just before the program is told to end by a signal is there at the next start', async () => {
  // A logout or a service manager ends the program with SIGTERM; an interrupt from a terminal
  // with SIGINT, a closed terminal with SIGHUP. Each must end it as its own quit does, the
  // settings put on disk.
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    const home = freshHome();
    try {
      await withApp({ home }, async ({ session, program }) => {
        await waitForPage(session);
        await session.execute(`localStorage.setItem("tessaplan.lang.v1", "${signal}")`);
        process.kill(program.pid(), signal);
        assert.equal(await program.exitCode(), 0, signal);
      });
      await withApp({ home }, async ({ session }) => {
        await waitForPage(session);
        assert.equal(await session.execute('return localStorage.getItem("tessaplan.lang.v1")'), signal);
      });
    } finally {
      rmSync(home.root, { recursive: true, force: true });
    }
  }
});
