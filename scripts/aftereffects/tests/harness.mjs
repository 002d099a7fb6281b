// Runs the real cut-sync script inside a fake After Effects (fakeAfterEffects.mjs): one vm
// context per run holding the fake's globals, optionally stripped of every ES5 built-in so
// the script is seen to need only what an ES3 engine offers.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

import { createAfterEffects } from './fakeAfterEffects.mjs';

export const scriptDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const cutSyncPath = path.join(scriptDir, 'Tessaplan_CutSync.jsx');

// What an ES3 engine lacks: removed from the context before the script runs.
const stripEs5 = `
  delete this.JSON;
  (function (names) { for (var i = 0; i < names.length; i++) delete Array.prototype[names[i]]; })(
    ['indexOf', 'lastIndexOf', 'forEach', 'map', 'filter', 'some', 'every', 'reduce', 'reduceRight']);
  delete Array.isArray;
  delete Object.keys; delete Object.create; delete Object.defineProperty; delete Object.getPrototypeOf;
  delete Object.freeze; delete Object.getOwnPropertyNames;
  delete String.prototype.trim; delete Date.now; delete Function.prototype.bind;
  delete Date.prototype.toISOString; delete Date.prototype.toJSON;
`;

/** A fresh temporary folder, removed by the caller with `fs.rmSync(dir, {recursive: true})`. */
export function tempDir(prefix = 'tspl-ae-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

/**
 * A fake After Effects with a context to run scripts in. `es5` false strips the ES5 built-ins;
 * `globals` are set in the context before anything runs (TSPL_CUTLIST, TSPL_AUTO, TSPL_TEST…).
 */
export function afterEffects({
  es5 = true,
  userData = tempDir('tspl-userdata-'),
  isoLanguage,
  ui,
  globals = {},
} = {}) {
  const ae = createAfterEffects({ userData, isoLanguage, ui });
  const context = vm.createContext({ ...ae.globals });
  if (!es5) vm.runInContext(stripEs5, context);
  Object.assign(context, globals);
  const run = (file) => {
    const text = fs.readFileSync(file, 'utf8').replace(/^\uFEFF/, '');
    vm.runInContext(text, context, { filename: file });
  };
  context.$.evalFile = (file) => run(typeof file === 'string' ? file : file.fsName);
  return { ...ae, context, userData, run, runCutSync: () => run(cutSyncPath) };
}

/** The pure functions of the script, loaded without running it. */
export function loadTspl(options = {}) {
  const ae = afterEffects({ ...options, globals: { ...options.globals, TSPL_TEST: true } });
  ae.runCutSync();
  return ae;
}

/** A PNG header of the given size: enough for After Effects (and the fake) to know the size. */
export function pngOfSize(width, height) {
  const bytes = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes, 0);
  bytes.writeUInt32BE(13, 8);
  bytes.write('IHDR', 12, 'latin1');
  bytes.writeUInt32BE(width, 16);
  bytes.writeUInt32BE(height, 20);
  return bytes;
}

/**
 * A hand-off folder with one picture per cut that has one, the sound when the list names one,
 * and the cut list; answers the cut list's path.
 */
export function writeHandOff(dir, cutlist, { pictureSize = [1600, 900], withoutPictures = [] } = {}) {
  fs.mkdirSync(path.join(dir, 'Pictures'), { recursive: true });
  for (const cut of cutlist.cuts) {
    if (cut.picture && !withoutPictures.includes(cut.picture))
      fs.writeFileSync(path.join(dir, cut.picture), pngOfSize(...pictureSize));
  }
  if (cutlist.audio?.file) {
    fs.mkdirSync(path.join(dir, 'Audio'), { recursive: true });
    fs.writeFileSync(path.join(dir, cutlist.audio.file), 'RIFF....WAVE');
  }
  const file = path.join(dir, `${cutlist.project.name || 'project'}.cutlist.json`);
  fs.writeFileSync(file, JSON.stringify(cutlist, null, 2));
  return file;
}
