// The sound paths a save chose, written back into the project's tracks.

import type { Project } from './records';
import type { AudioTrack } from './timelineRecords';

/**
 * The project with the sound paths a save gave its tracks written into them, matched by id and
 * file name (a repeated id by its occurrence); the project itself when nothing changes. The
 * editor applies it after a save without an undo entry and takes the saved signature from it,
 * so that a track keeps its file when a same-named track before it goes away.
 */
export function applySavedAudioPaths(project: Project, saved: readonly AudioTrack[]): Project {
  const tracks = project.audioTracks;
  if (!tracks) return project;
  const seen = new Map<string, number>();
  let changed = false;
  const updated = tracks.map((track) => {
    const occurrence = seen.get(track.id) ?? 0;
    seen.set(track.id, occurrence + 1);
    const match = saved.filter((s) => s.id === track.id)[occurrence];
    if (
      !match ||
      match.fileName !== track.fileName ||
      match.relPath === undefined ||
      match.relPath === track.relPath
    ) {
      return track;
    }
    changed = true;
    return { ...track, relPath: match.relPath };
  });
  return changed ? { ...project, audioTracks: updated } : project;
}
