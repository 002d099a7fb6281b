// Copying a sound or a reference picture into a saved project's folder as soon as the user
// adds it, so the folder holds it before the next save; and the track records that result.

import { base64ToBytes, invokeWithBody } from '../host/bytes';
import type { Project } from '../model/records';
import type { AudioTrack } from '../model/timelineRecords';
import { audioRelPaths, audioRelPathFor, type AudioBytesSource } from './audioNames';
import { safeFileStem } from './fileNames';
import { imageExtByMime } from './fileTypes';
import { pathKey } from './paths';
import { markAudioWritten } from './writtenAudio';

/**
 * Stores one sound file in the project's "Audio" folder under a name of its own (numbered
 * against `taken`, letter case ignored); answers the path the host stored it under and
 * remembers the file as holding that track's sound. Fails with the host's error text.
 */
export async function importAudioFile(
  dir: string,
  fileName: string,
  bytes: Uint8Array,
  taken: readonly string[],
  trackId: string,
): Promise<string> {
  const takenKeys = new Set(taken.filter((path) => path !== '').map(pathKey));
  const proposed = audioRelPathFor(fileName, takenKeys);
  const stored = await invokeWithBody('import_asset', bytes, { 'x-dir': dir, 'x-rel': proposed });
  markAudioWritten(dir, stored, trackId);
  return stored;
}

/** The proposed path and bytes of a reference picture; null for a text that is not a Base64 image URL. */
export function refImportFile(
  dataUrl: string,
  refName: string | undefined,
  cutId: string,
): { relPath: string; bytes: Uint8Array } | null {
  const match = /^data:(image\/[^;,]*);base64,(.*)$/is.exec(dataUrl);
  if (!match) return null;
  const stem = safeFileStem(refName ?? '', `${cutId}_ref`);
  return { relPath: `Refs/${stem}.${imageExtByMime(match[1])}`, bytes: base64ToBytes(match[2]) };
}

/**
 * Stores a reference picture in the project's "Refs" folder. The answer is not needed: the next
 * save names the stored file in the manifest.
 */
export async function importRefImage(
  dir: string,
  dataUrl: string,
  refName: string | undefined,
  cutId: string,
): Promise<void> {
  const file = refImportFile(dataUrl, refName, cutId);
  if (!file) return;
  await invokeWithBody('import_asset', file.bytes, { 'x-dir': dir, 'x-rel': file.relPath });
}

/**
 * The paths a newly added track must not take: those the project's other tracks take at the
 * next save, and those stored earlier in the same batch.
 */
export function importTakenPaths(
  project: Project,
  getBytes: AudioBytesSource,
  trackId: string,
  storedInBatch: readonly string[],
): string[] {
  const others = { ...project, audioTracks: project.audioTracks?.filter((track) => track.id !== trackId) };
  return [...audioRelPaths(others, getBytes), ...storedInBatch];
}

/** A track as the audio engine reports it after decoding. */
export interface EngineTrack {
  id: string;
  fileName: string;
  durationSec: number;
  muted: boolean;
  gainDb: number;
}

/**
 * The project's tracks after sound was added: the engine's tracks in its order, each with the
 * path stored now, else the path it already had.
 */
export function tracksAfterImport(
  engineTracks: readonly EngineTrack[],
  previous: readonly AudioTrack[] | undefined,
  stored: ReadonlyMap<string, string>,
): AudioTrack[] {
  return engineTracks.map((engine) => {
    const { id, fileName, durationSec, muted } = engine;
    const track: AudioTrack = { id, fileName, durationSec, muted };
    const relPath = stored.get(engine.id) ?? previous?.find((old) => old.id === engine.id)?.relPath;
    if (relPath !== undefined) track.relPath = relPath;
    if (engine.gainDb !== 0) track.gainDb = engine.gainDb;
    return track;
  });
}
