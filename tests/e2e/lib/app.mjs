// Starts the real program for one test: its own Xvfb display, a fresh home folder, and
// WebKitWebDriver driving the program started with --automation. Everything started here is
// stopped again by `stop`, whatever happened in between.

import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { Session, waitForDriver } from './webdriver.mjs';

export const BIN = process.env.TESSAPLAN_BIN ? resolve(process.env.TESSAPLAN_BIN) : '';
export const ARTIFACTS = resolve(new URL('../../..', import.meta.url).pathname, 'test-artifacts/e2e');
const DRIVER = '/usr/bin/WebKitWebDriver';

export function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}

export async function until(what, test, timeoutMs = 20_000) {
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

/** Whether `pid` is a living process of the program under test (not a reused number). */
function isProgram(pid) {
  try {
    const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    const state = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '');
    return cmdline[0] === BIN && !state.startsWith('Z');
  } catch {
    return false;
  }
}

/**
 * The driver starts this stand-in instead of the program: it runs the program, keeps its
 * process id and, once it ends, its exit status, which the driver itself never reports.
 */
function exitRecorder(dir) {
  mkdirSync(dir, { recursive: true });
  const quote = (text) => `'${text.replaceAll("'", "'\\''")}'`;
  const wrapper = join(dir, 'run-program.sh');
  const pidFile = join(dir, 'program.pid');
  const exitFile = join(dir, 'program.exit');
  writeFileSync(
    wrapper,
    [
      '#!/bin/sh',
      `${quote(BIN)} "$@" &`,
      'child=$!',
      `echo "$child" > ${quote(pidFile)}`,
      'wait "$child"',
      'code=$?',
      `echo "$code" > ${quote(`${exitFile}.part`)}`,
      `mv ${quote(`${exitFile}.part`)} ${quote(exitFile)}`,
      'exit "$code"',
      '',
    ].join('\n'),
  );
  chmodSync(wrapper, 0o755);
  const pid = () => {
    try {
      return Number(readFileSync(pidFile, 'utf8').trim()) || null;
    } catch {
      return null;
    }
  };
  const code = () => {
    try {
      return Number(readFileSync(exitFile, 'utf8').trim());
    } catch {
      return null;
    }
  };
  return {
    wrapper,
    pid,
    /** The exit status once the program has ended (128 + n after signal n). */
    async exitCode(timeoutMs = 30_000) {
      await until('the program to end', () => code() !== null, timeoutMs);
      return code();
    },
    /** True while the program runs. */
    running: () => {
      const p = pid();
      return p !== null && code() === null && isProgram(p);
    },
    /** Ends the program by its own id when it outlived its driver. */
    async stop() {
      const p = pid();
      if (p === null || !isProgram(p)) return;
      try {
        process.kill(p, 'SIGTERM');
        await until('the program to end', () => !isProgram(p), 3_000);
      } catch {
        try {
          process.kill(p, 'SIGKILL');
        } catch {
          // already gone
        }
      }
    },
  };
}

let launches = 0;

/**
 * Starts Xvfb, WebKitWebDriver and a session on the program. Answers
 * {session, env, display, root, stop, screenshot(name), program}. `home` reuses a home of an
 * earlier run; `args` follow the program's own on its command line. `program` knows the program's process id and exit status.
 */
export async function launch({ home, extraEnv = {}, args = [] } = {}) {
  if (!BIN) throw new Error('TESSAPLAN_BIN names no program');
  const started = { xvfb: null, driver: null, session: null, ownHome: !home };
  const fresh = home || freshHome();
  launches += 1;
  const program = exitRecorder(join(fresh.root, `program-${process.pid}-${launches}`));
  const stop = async () => {
    try {
      if (started.session) await started.session.delete().catch(() => undefined);
    } finally {
      await stopChild(started.driver);
      // A window that refuses to close (unsaved changes) keeps the program alive past its driver.
      await program.stop();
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
      'webkitgtk:browserOptions': { binary: program.wrapper, args: ['--automation', ...args] },
    });
    await started.session.setTimeouts({ script: 30_000, pageLoad: 30_000 });
    const screenshot = async (name) => {
      mkdirSync(ARTIFACTS, { recursive: true });
      const file = join(ARTIFACTS, `${name}.png`);
      writeFileSync(file, await started.session.screenshot());
      return file;
    };
    return { session: started.session, env, display, root: fresh.root, home: fresh, stop, screenshot, log, program };
  } catch (error) {
    await stop();
    throw error;
  }
}

/**
 * Scripted answers for the program's native dialogs: `answer(list)` sets the answers still to
 * come (re-read at every question), `asked()` reads the questions asked so far.
 */
export function scriptedDialogs(root) {
  const script = join(root, 'dialog-script.json');
  const log = join(root, 'dialog-log.jsonl');
  writeFileSync(script, '[]');
  return {
    env: { TESSAPLAN_DIALOG_SCRIPT: script, TESSAPLAN_DIALOG_LOG: log },
    answer: (answers) => writeFileSync(script, JSON.stringify(answers)),
    asked: () => {
      if (!existsSync(log)) return [];
      return readFileSync(log, 'utf8')
        .split('\n')
        .filter((line) => line !== '')
        .map((line) => JSON.parse(line));
    },
  };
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
