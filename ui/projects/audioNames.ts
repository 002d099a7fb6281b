// The names of a project's sound files under "Audio": which stored paths a save keeps, and
// the new names it gives to sounds that have none. Sound files keep readable names (no
// content hash), so two tracks loaded from files of one name are told apart by a number.

import type { Project } from '../model/records';
import type { AudioTrack } from '../model/timelineRecords';
import { safeFileStem, uniqueRelPath } from './fileNames';
import { audioExtensions } from './fileTypes';
import { pathKey } from './paths';

/** The bytes of a track's sound file as they were loaded, or null when the audio engine holds none. */
export type AudioBytesSource = (trackId: string) => Uint8Array | ArrayBuffer | null;

/** Older projects named a stored sound after its track id: "Audio/<uuid>.<ext>", any letter case. */
export const legacyAudioPattern =
  /^audio\/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.[a-z0-9]+$/i;

/** Whether a track's stored path is one that saves keep as it is. */
export function isProjectAudioPath(relPath: string | undefined): relPath is string {
  return (
    relPath !== undefined &&
    relPath !== '' &&
    pathKey(relPath.slice(0, 6)) === 'audio/' &&
    !relPath.includes('..') &&
    !legacyAudioPattern.test(relPath)
  );
}

// The file name's last extension as stored: lower case, letters and digits only; "bin" when it
// is not a sound extension.
function storedAudioExtension(fileName: string): string {
  const ext = fileName
    .slice(fileName.lastIndexOf('.') + 1)
    .toLowerCase()
    .replace(/[^a-z0-9]/g, '');
  return audioExtensions.has(ext) ? ext : 'bin';
}

/** A new "Audio/" path for a sound file of that name whose key is not in `taken` (which then holds it). */
export function audioRelPathFor(fileName: string, taken: Set<string>): string {
  return uniqueRelPath('Audio', safeFileStem(fileName, 'audio'), storedAudioExtension(fileName), taken);
}

/** The track-id name of a sound, used for a track that has no stored path of its own. */
export function legacyAudioPath(trackId: string, fileName: string): string {
  return `Audio/${trackId}.${storedAudioExtension(fileName)}`;
}

/** Whether a file name has a sound extension of its own ("bin" does not count). */
export function isKnownAudioName(name: string): boolean {
  const ext = name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '';
  return ext !== 'bin' && audioExtensions.has(ext) && !name.includes('..');
}

/** The sound paths of one save: the project as the manifest describes it, and its tracks. */
export interface AssignedAudio {
  manifestProject: Project;
  tracks: AudioTrack[];
}

/**
 * Gives every track the path its sound is saved under: stored project paths stay, a track-id
 * name stays while its sound is not loaded, every other track is named after its file. The
 * project itself is not changed.
 */
export function assignAudioPaths(project: Project, getBytes: AudioBytesSource): AssignedAudio {
  const tracks = project.audioTracks;
  if (!tracks) return { manifestProject: project, tracks: [] };
  const keeps = tracks.map(
    (track) =>
      isProjectAudioPath(track.relPath) ||
      (track.relPath !== undefined && legacyAudioPattern.test(track.relPath) && getBytes(track.id) === null),
  );
  const taken = new Set(tracks.filter((_, i) => keeps[i]).map((track) => pathKey(track.relPath!)));
  const named = tracks.map((track, i) =>
    keeps[i] ? track : { ...track, relPath: audioRelPathFor(track.fileName, taken) },
  );
  return { manifestProject: { ...project, audioTracks: named }, tracks: named };
}

/** The path every track of the project takes at the next save. */
export function audioRelPaths(project: Project, getBytes: AudioBytesSource): string[] {
  return assignAudioPaths(project, getBytes).tracks.map((track) => track.relPath!);
}
