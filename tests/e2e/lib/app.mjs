// Starts the real program for one test: its own Xvfb display, a fresh home folder, and
// WebKitWebDriver driving the program started with --automation. Everything started here is
// stopped again by `stop`, whatever happened in between.

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { Session, waitForDriver } from './webdriver.mjs';

export const BIN = process.env.TESSAPLAN_BIN ? resolve(process.env.TESSAPLAN_BIN) : '';
export const ARTIFACTS = resolve(new URL('../../..', import.meta.url).pathname, 'test-artifacts/e2e');
const DRIVER = '/usr/bin/WebKitWebDriver';

function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}

async function until(what, test, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await test()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** A TCP port nobody listens on right now. */
export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

function displayTaken(n) {
  return existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`);
}

/** Starts Xvfb on a free display; answers {display, process}. */
export async function startXvfb() {
  for (let attempt = 0; attempt < 20; attempt += 1) {
    let n = 100 + Math.floor(Math.random() * 800);
    while (displayTaken(n)) n += 1;
    const child = spawn('Xvfb', [`:${n}`, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: 'ignore',
      detached: true,
    });
    let exited = false;
    child.once('exit', () => {
      exited = true;
    });
    try {
      await until('Xvfb', () => exited || existsSync(`/tmp/.X11-unix/X${n}`), 10_000);
    } catch {
      kill(child);
      continue;
    }
    if (!exited) return { display: `:${n}`, process: child };
  }
  throw new Error('could not start Xvfb on a free display');
}

/** A fresh home with the XDG folders inside one temporary folder. */
export function freshHome(root = mkdtempSync(join(tmpdir(), 'tessaplan-e2e-'))) {
  const env = {
    HOME: join(root, 'home'),
    XDG_DATA_HOME: join(root, 'home/.local/share'),
    XDG_CONFIG_HOME: join(root, 'home/.config'),
    XDG_CACHE_HOME: join(root, 'home/.cache'),
    XDG_STATE_HOME: join(root, 'home/.local/state'),
    XDG_RUNTIME_DIR: join(root, 'run'),
    TMPDIR: join(root, 'tmp'),
  };
  for (const dir of Object.values(env)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  return { root, env };
}

/** Signals a process group started here (detached), then the process itself. */
export function kill(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    try {
      child.kill(signal);
    } catch {
      // already gone
    }
  }
}

async function stopChild(child, graceMs = 3_000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((done) => child.once('exit', done));
  kill(child, 'SIGTERM');
  const timer = new Promise((done) => setTimeout(done, graceMs, 'late'));
  if ((await Promise.race([exited, timer])) === 'late') {
    kill(child, 'SIGKILL');
    await Promise.race([exited, sleep(2_000)]);
  }
}

/**
 * Starts Xvfb, WebKitWebDriver and a session on the program. Answers
 * {session, env, display, root, stop, screenshot(name)}. `home` reuses a home of an earlier run.
 */
export async function launch({ home, extraEnv = {} } = {}) {
  if (!BIN) throw new Error('TESSAPLAN_BIN names no program');
  const started = { xvfb: null, driver: null, session: null, ownHome: !home };
  const fresh = home || freshHome();
  const stop = async () => {
    try {
      if (started.session) await started.session.delete().catch(() => undefined);
    } finally {
      await stopChild(started.driver);
      await stopChild(started.xvfb);
      if (started.ownHome && process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(fresh.root, { recursive: true, force: true });
    }
  };
  try {
    const { display, process: xvfb } = await startXvfb();
    started.xvfb = xvfb;
    const port = await freePort();
    const env = { ...process.env, ...fresh.env, DISPLAY: display, ...extraEnv };
    delete env.WAYLAND_DISPLAY;
    const log = [];
    started.driver = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    for (const stream of [started.driver.stdout, started.driver.stderr])
      stream.on('data', (chunk) => log.push(chunk.toString()));
    const base = `http://127.0.0.1:${port}`;
    await waitForDriver(base);
    started.session = await Session.create(base, {
      'webkitgtk:browserOptions': { binary: BIN, args: ['--automation'] },
    });
    await started.session.setTimeouts({ script: 30_000, pageLoad: 30_000 });
    const screenshot = async (name) => {
      mkdirSync(ARTIFACTS, { recursive: true });
      const file = join(ARTIFACTS, `${name}.png`);
      writeFileSync(file, await started.session.screenshot());
      return file;
    };
    return { session: started.session, env, display, root: fresh.root, home: fresh, stop, screenshot, log };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** Runs `body` with a launched program and always stops it afterwards. */
export async function withApp(options, body) {
  const app = await launch(options);
  try {
    return await body(app);
  } finally {
    await app.stop();
  }
}

/** Waits until the page's bridge exists and the document has loaded. */
export async function waitForPage(session, timeoutMs = 30_000) {
  await until(
    'the page',
    async () =>
      session
        .execute('return document.readyState === "complete" && !!window.__TESSAPLAN_IPC__')
        .catch(() => false),
    timeoutMs,
  );
}

/** Calls a host command from the page; answers {ok, value} or {ok: false, error}. */
export function invoke(session, command, args, options) {
  return session.executeAsync(
    `const [command, args, options, done] = arguments;
     const raw = args && args.__bytes !== undefined ? new Uint8Array(args.__bytes) : args;
     window.__TESSAPLAN_IPC__.invoke(command, raw, options || {})
       .then((value) => done({ ok: true, value: value instanceof Uint8Array ? Array.from(value) : value }),
             (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error && error.message || error) }));`,
    command,
    args === undefined ? {} : args,
    options || {},
  );
}
