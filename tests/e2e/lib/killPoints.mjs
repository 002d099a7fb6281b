// Crashes at chosen moments of a save or an autosave in the real program, and the checks of
// what such a crash leaves on disk. The test build's step seam logs every step of a save
// (each command, each flush, rename and deletion) and of an autosave to "<steps>/steps.log";
// told to pause at one, it writes "<steps>/paused" and stops there until it is killed.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

import { freshHome, launch, scriptedDialogs, until } from './app.mjs';
import { CONTROL, ROW1_PICTURE, chord, editorReady, layersReadBack, stroke } from './editor.mjs';

export const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

/** The steps a run logged, in order: [{kind, n, what}]. */
export function loggedSteps(stepsDir) {
  const file = join(stepsDir, 'steps.log');
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [, kind, n, what] = /^(\S+) (\d+) (.*)$/.exec(line);
      return { kind, n: Number(n), what };
    });
}

/** Waits until the opened project's `layers` layers read back; answers their digests. */
export function openedLayers(session, layers) {
  return layersReadBack(session, 'the opened project', (digests) => Object.keys(digests).length === layers);
}

/** Kills the program outright, as a crash would, and waits until it is gone. */
export async function crash(app) {
  const pid = app.program.pid();
  assert.ok(pid, 'the program has a process id');
  process.kill(pid, 'SIGKILL');
  assert.equal(await app.program.exitCode(20_000), 128 + 9, 'the program ended by SIGKILL');
}

/**
 * Opens the project `manifest` in a program whose save and autosave steps go to `stepsDir`
 * (paused at `pauseAt`, "save:N" or "autosave:N", when given), draws one stroke on its first
 * page (`dy` viewport pixels down) and answers {app, digests} with the digests read before
 * the stroke.
 */
export async function openAndDraw({
  root,
  manifest,
  layers,
  stepsDir,
  pauseAt = null,
  extraEnv = {},
  dy = 0,
}) {
  mkdirSync(stepsDir, { recursive: true });
  const env = { LANG: 'en_US.UTF-8', TESSAPLAN_TEST_STEPS: stepsDir, ...extraEnv };
  if (pauseAt) env.TESSAPLAN_TEST_PAUSE_AT = pauseAt;
  const app = await launch({ home: freshHome(root), extraEnv: env, args: [manifest] });
  try {
    await editorReady(app.session);
    const digests = await openedLayers(app.session, layers);
    await stroke(app.session, ROW1_PICTURE, dy);
    return { app, digests };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

/** Starts a save with Ctrl+S (the project has its file: nothing is asked). */
export const startSave = (session) => chord(session, CONTROL, 's');

/** Starts a forced autosave without waiting for it. */
export const startAutosave = (session) => session.execute(`void window.__tsplAutosaveNow(); return true;`);

/** Waits until the program stops at its pause and answers the step it names. */
export async function pausedStep(stepsDir) {
  const marker = join(stepsDir, 'paused');
  await until('the pause', () => existsSync(marker), 120_000);
  const [, kind, n, what] = /^(\S+) (\d+) (.*)\n$/.exec(readFileSync(marker, 'utf8'));
  return { kind, n: Number(n), what };
}

/** True when `bytes` is a whole PNG: every chunk's CRC right, IEND last, the image data inflating to its rows. */
export function pngIntact(bytes) {
  if (bytes.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n') return false;
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (data) => {
    let c = ~0;
    for (const b of data) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  };
  let at = 8;
  let header = null;
  const data = [];
  while (at + 12 <= bytes.length) {
    const length = bytes.readUInt32BE(at);
    if (at + 12 + length > bytes.length) return false;
    const type = bytes.subarray(at + 4, at + 8).toString('latin1');
    if (crc(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length)) return false;
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
    if (type === 'IEND') break;
  }
  if (at !== bytes.length || header === null) return false;
  const [width, height, depth, colour] = [
    header.readUInt32BE(0),
    header.readUInt32BE(4),
    header[8],
    header[9],
  ];
  const samples = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colour];
  try {
    return (
      inflateSync(Buffer.concat(data)).length === height * (1 + Math.ceil((width * samples * depth) / 8))
    );
  } catch {
    return false;
  }
}

/** The files of a folder below it ("a/b.png" → sha), links and folders left out. */
export function folderFiles(dir, prefix = '') {
  const out = {};
  for (const entry of readdirSync(join(dir, prefix), { withFileTypes: true })) {
    const rel = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) Object.assign(out, folderFiles(dir, rel));
    else if (entry.isFile()) out[rel] = sha(readFileSync(join(dir, rel)));
  }
  return out;
}

/**
 * Opens `file` (a manifest or an autosave) in the real program and answers the digests of its
 * `layers` layers, with the questions the opening asked (none are answered yes).
 */
export async function openedIn(root, file, layers) {
  const home = freshHome(root);
  const dialogs = scriptedDialogs(home.root);
  const app = await launch({ home, extraEnv: { LANG: 'en_US.UTF-8', ...dialogs.env }, args: [file] });
  try {
    await editorReady(app.session);
    const digests = await openedLayers(app.session, layers);
    return { digests, asked: dialogs.asked() };
  } finally {
    await app.stop();
  }
}
