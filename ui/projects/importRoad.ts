// Copies into a saved project's folder run in the editing session's lane, so an import never
// writes a file while a save of the same folder is writing or cleaning it.

import type { Project } from '../model/records';
import type { SerialRun } from '../editor/serialQueue';
import { StaleAudioError, type AudioEngine, type AudioFileSource } from '../timeline/audioEngine';
import type { AudioTrack } from '../model/timelineRecords';
import { importTakenPaths, tracksAfterImport } from './imports';
import { dirName } from './paths';

/** Stores a reference picture in a project folder. */
export type RefImport = (dir: string, dataUrl: string, refName: string, cutId: string) => Promise<unknown>;

/** The reference-picture copy bound to a lane; without a copy to make it settles with nothing. */
export function refImportInLane(lane: SerialRun, importRef: RefImport | undefined): RefImport {
  return (dir, dataUrl, refName, cutId) =>
    lane(() => (importRef ? importRef(dir, dataUrl, refName, cutId) : null));
}

/** Stores a sound file in a project folder; answers the stored path. */
export type AudioImport = (
  dir: string,
  fileName: string,
  bytes: Uint8Array,
  taken: readonly string[],
  trackId: string,
) => Promise<string>;

/** What adding sound files works on. */
export interface AudioImportContext {
  engine: AudioEngine;
  project(): Project;
  /** The project's manifest path, or null while it has never been saved. */
  file(): string | null;
  commit(next: Project): void;
  lane: SerialRun;
  /** Copies into the project folder; absent, nothing is copied and the next save writes the sound. */
  importAudio?: AudioImport;
  /** A file that could not be decoded, with the failure's text. */
  showLoadFailed(error: string): Promise<unknown>;
  logError(tag: string, error: unknown): void;
  showTimeline(): void;
  /** Whether the session that started the import is still the current one. */
  isCurrent(): boolean;
}

/**
 * The project's tracks after an import: the engine's tracks in its order, with the tracks the
 * engine does not hold (their sound could not be read at opening) kept where they stood, so the
 * user's file reference is never lost.
 */
export function mergedTracks(
  engineTracks: Parameters<typeof tracksAfterImport>[0],
  previous: readonly AudioTrack[] | undefined,
  stored: ReadonlyMap<string, string>,
): AudioTrack[] {
  const fromEngine = tracksAfterImport(engineTracks, previous, stored);
  const held = new Set(fromEngine.map((track) => track.id));
  const out: AudioTrack[] = [];
  let next = 0;
  for (const old of previous ?? []) {
    if (held.has(old.id)) {
      // An engine track takes the place of the first project track it holds, in engine order.
      if (next < fromEngine.length) out.push(fromEngine[next++]);
    } else {
      out.push(old);
    }
  }
  return [...out, ...fromEngine.slice(next)];
}

// The failure's text as the user sees it.
function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Decodes each file into the engine and, for a saved project, copies it into the folder at once
 * (in the lane, after a running save). A file that cannot be decoded is shown and skipped; a
 * failed copy is only logged, as the next save writes the sound from memory.
 */
export async function addAudioFiles(
  ctx: AudioImportContext,
  files: readonly AudioFileSource[],
): Promise<void> {
  const file = ctx.file();
  const stored = new Map<string, string>();
  for (const source of files) {
    let trackId: string;
    try {
      trackId = (await ctx.engine.addFile(source)).id;
    } catch (error) {
      // Another project became current meanwhile: nothing of this import belongs to it.
      if (error instanceof StaleAudioError || !ctx.isCurrent()) return;
      ctx.logError('audio load failed', error);
      await ctx.showLoadFailed(errorText(error)).catch(() => undefined);
      continue;
    }
    if (!ctx.isCurrent()) return;
    const bytes = ctx.engine.getBytes(trackId);
    const importAudio = ctx.importAudio;
    if (file === null || bytes === null || !importAudio) continue;
    try {
      const path = await ctx.lane(() => {
        // The taken paths are read when the lane reaches the copy, after any save before it.
        const taken = importTakenPaths(ctx.project(), (id) => ctx.engine.getBytes(id), trackId, [
          ...stored.values(),
        ]);
        return importAudio(dirName(file), source.name, bytes, taken, trackId);
      });
      stored.set(trackId, path);
    } catch (error) {
      ctx.logError('import audio', error);
    }
  }
  if (!ctx.isCurrent()) return;
  ctx.commit({
    ...ctx.project(),
    audioTracks: mergedTracks(ctx.engine.getTracks(), ctx.project().audioTracks, stored),
  });
  ctx.showTimeline();
}
