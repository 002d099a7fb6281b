// Which sound files each project folder already holds, so that a save sends a sound once per
// folder and run. Each file remembers the track it was written for: a path that a save gives
// to another track (names are handed out again when tracks go) must be written again, or the
// track would play someone else's sound.

import type { AudioTrack } from '../model/timelineRecords';
import { pathKey } from './paths';

// Folder key → sound path key → id of the track the file holds the sound of (null: unknown).
const folders = new Map<string, Map<string, string | null>>();

function folder(dir: string): Map<string, string | null> {
  const key = pathKey(dir);
  let files = folders.get(key);
  if (!files) {
    files = new Map();
    folders.set(key, files);
  }
  return files;
}

/**
 * Replaces what is known of a folder with the sound files found in it; each belongs to the first
 * track whose stored path names it, a file no track names to nobody.
 */
export function recordFolderAudio(
  dir: string,
  relPaths: Iterable<string>,
  tracks: readonly AudioTrack[] = [],
): void {
  const owners = new Map<string, string>();
  for (const track of tracks) {
    const key = track.relPath === undefined ? undefined : pathKey(track.relPath);
    if (key !== undefined && !owners.has(key)) owners.set(key, track.id);
  }
  const files = new Map<string, string | null>();
  for (const rel of relPaths) files.set(pathKey(rel), owners.get(pathKey(rel)) ?? null);
  folders.set(pathKey(dir), files);
}

/** Notes that the folder holds the sound of that track under that path. */
export function markAudioWritten(dir: string, relPath: string, trackId: string): void {
  folder(dir).set(pathKey(relPath), trackId);
}

/** Whether the folder already holds that track's sound under that path. */
export function isAudioWritten(dir: string, relPath: string, trackId: string): boolean {
  return folders.get(pathKey(dir))?.get(pathKey(relPath)) === trackId;
}

/** Forgets the folder's sound files that none of the tracks names any more. */
export function trimWrittenAudio(dir: string, tracks: readonly AudioTrack[]): void {
  const files = folders.get(pathKey(dir));
  if (!files) return;
  const named = new Set(
    tracks.flatMap((track) => (track.relPath === undefined ? [] : [pathKey(track.relPath)])),
  );
  for (const key of [...files.keys()]) if (!named.has(key)) files.delete(key);
}

/** Forgets every sound file known of the folder: the next save sends each sound again. */
export function forgetFolderAudio(dir: string): void {
  folders.delete(pathKey(dir));
}
