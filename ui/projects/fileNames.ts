// Names the page proposes for files it stores in a project folder: a stem made safe from the
// user's file name, and a path kept apart from the names already taken.

import { pathKey } from './paths';

const stemLimit = 60;

/**
 * A file stem from a user's file name: the folder part and the extension go, so do control
 * characters and those the file systems refuse; dot runs shrink to one dot, blanks and trailing
 * dots are trimmed, and at most 60 UTF-16 units stay. Empty: the fallback.
 */
export function safeFileStem(name: string, fallback: string): string {
  const base = name.slice(Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1);
  const dot = base.lastIndexOf('.');
  let stem = (dot < 0 ? base : base.slice(0, dot))
    .replace(/[\u0000-\u001f\u007f<>:"/\\|?*]/g, '')
    .replace(/\.{2,}/g, '.')
    .trim()
    .replace(/[.\s]+$/u, '');
  if (stem.length > stemLimit) {
    stem = stem.slice(0, stemLimit);
    // A cut between the halves of a surrogate pair would leave a text that cannot travel as UTF-8.
    if (/[\ud800-\udbff]$/.test(stem)) stem = stem.slice(0, -1);
  }
  return stem === '' ? fallback : stem;
}

/**
 * The first of folder/stem.ext, folder/stem (2).ext, folder/stem (3).ext … whose key is not in
 * `taken`; its key is added to `taken`.
 */
export function uniqueRelPath(folder: string, stem: string, extension: string, taken: Set<string>): string {
  for (let n = 1; ; n += 1) {
    const candidate = `${folder}/${stem}${n === 1 ? '' : ` (${n})`}.${extension}`;
    const key = pathKey(candidate);
    if (!taken.has(key)) {
      taken.add(key);
      return candidate;
    }
  }
}
