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
export async function startXvfb({ fbdir } = {}) {
  for (let attempt = 0; attempt < 20; attempt += 1) {
    let n = 100 + Math.floor(Math.random() * 800);
    while (displayTaken(n)) n += 1;
    // With `fbdir` the screen's pixels are also a file there (Xvfb_screen0, XWD format).
    const shown = fbdir ? ['-fbdir', fbdir] : [];
    const child = spawn('Xvfb', [`:${n}`, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', ...shown], {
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

/**
 * Starts a session bus of the program's own, so that nothing is autolaunched beside it and
 * what the bus starts (the accessibility bus) ends with it; answers {address, process}.
 */
export async function startSessionBus() {
  const child = spawn('dbus-daemon', ['--session', '--nofork', '--nosyslog', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
    detached: true,
  });
  let text = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    text += chunk;
  });
  try {
    await until('the session bus', () => text.includes('\n') || child.exitCode !== null, 10_000);
  } catch (error) {
    kill(child, 'SIGKILL');
    throw error;
  }
  if (child.exitCode !== null) throw new Error(`dbus-daemon ended with ${child.exitCode}`);
  return { address: text.split('\n')[0].trim(), process: child };
}

// The locale variables, strongest first, as GLib reads them for the language of messages.
const LOCALE_VARIABLES = ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG'];

/**
 * The program's environment: the test process's, where the language is the test's own choice
 * (`extraEnv`), else a C.UTF-8 locale that every machine has, and never a display or session
 * bus of the machine.
 */
export function programEnv(base, extraEnv, display, busAddress) {
  const env = { ...base };
  for (const name of [...LOCALE_VARIABLES, 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS']) delete env[name];
  env.LANG = 'C.UTF-8';
  // The program starts on the Hub; tests of the editor ask the test build to skip it, tests of
  // the Hub pass TESSAPLAN_TEST_SKIP_HUB: '0'.
  env.TESSAPLAN_TEST_SKIP_HUB = '1';
  return { ...env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: busAddress, ...extraEnv };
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
    /** Waits until the program has ended by itself; false when it still runs after `timeoutMs`. */
    async ended(timeoutMs) {
      const p = pid();
      if (p === null) return true;
      try {
        await until('the program to end', () => !isProgram(p), timeoutMs);
        return true;
      } catch {
        return false;
      }
    },
    /**
     * Ends the program by its own id when it outlived its driver. SIGTERM is its own quit, which
     * waits (bounded) for the engine to put local storage on disk: it is given time for that.
     */
    async stop() {
      const p = pid();
      if (p === null || !isProgram(p)) return;
      try {
        process.kill(p, 'SIGTERM');
        await until('the program to end', () => !isProgram(p), 15_000);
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

/**
 * Runs the program with `args` until it ends by itself, in its own process group; answers
 * {code, signal, stdout, stderr}. Fails, after killing it, when it still runs after `timeoutMs`.
 */
export function runToEnd(args, { cwd, env } = {}, timeoutMs = 30_000) {
  return new Promise((done, fail) => {
    const child = spawn(BIN, args, { cwd, env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (c) => (stdout += c));
    child.stderr.on('data', (c) => (stderr += c));
    const timer = setTimeout(() => {
      kill(child, 'SIGKILL');
      fail(new Error(`${BIN} ${args.join(' ')} did not end within ${timeoutMs} ms`));
    }, timeoutMs);
    child.once('error', fail);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      done({ code, signal, stdout, stderr });
    });
  });
}

let launches = 0;

// How long a program whose session was deleted gets to quit by itself; a bound for a loaded
// machine, not a measure of speed.
const PROGRAM_QUIT_MS = 20_000;

/**
 * Starts Xvfb, WebKitWebDriver and a session on the program. Answers
 * {session, env, display, root, stop, screenshot(name), program}. `home` reuses a home of an
 * earlier run; `args` follow the program's own on its command line. `program` knows the program's process id and exit status.
 */
export async function launch({ home, extraEnv = {}, args = [] } = {}) {
  if (!BIN) throw new Error('TESSAPLAN_BIN names no program');
  const started = { xvfb: null, bus: null, driver: null, session: null, ownHome: !home };
  const fresh = home || freshHome();
  launches += 1;
  const program = exitRecorder(join(fresh.root, `program-${process.pid}-${launches}`));
  const stop = async () => {
    try {
      if (started.session) await started.session.delete().catch(() => undefined);
    } finally {
      // Without its session the program quits by itself, putting the pages' local storage on
      // disk as it goes: it must not be cut short. Only one whose window refuses to close
      // (unsaved changes) is ended here.
      if (!(await program.ended(PROGRAM_QUIT_MS))) await program.stop();
      // The driver's process group holds the program and the engine's processes too.
      await stopChild(started.driver);
      await stopChild(started.bus);
      await stopChild(started.xvfb);
      if (started.ownHome && process.env.TESSAPLAN_E2E_KEEP !== '1')
        rmSync(fresh.root, { recursive: true, force: true });
    }
  };
  try {
    const { display, process: xvfb } = await startXvfb();
    started.xvfb = xvfb;
    const bus = await startSessionBus();
    started.bus = bus.process;
    const port = await freePort();
    const env = programEnv({ ...process.env, ...fresh.env }, extraEnv, display, bus.address);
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
    return {
      session: started.session,
      env,
      display,
      root: fresh.root,
      home: fresh,
      stop,
      screenshot,
      log,
      program,
    };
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
