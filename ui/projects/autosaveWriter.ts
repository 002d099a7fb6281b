// Writing one autosave: a snapshot of the open project streamed to the host piece by piece
// (head, reference pictures, layer pictures, sound of a never-saved project, manifest), so that
// neither side ever holds the whole file. Layers of a saved project that did not change since
// its last save are copied by the host from the project folder instead of crossing the bridge.

import type { Project } from '../model/records';
import { bytesToBase64, invokeWithBody } from '../host/bytes';
import { invoke } from '../host/host';
import { assignAudioPaths, type AudioBytesSource } from './audioNames';
import { serializeManifest } from './manifest';
import { dirName, fileBaseName, pathKey } from './paths';
import {
  layerFileCacheOf,
  refFileBytes,
  untitledBase,
  writeAudioFiles,
  writeLayerFiles,
  type LayerSource,
  type PutFile,
} from './saveProject';

/** The `kind` of every autosave head; the reader refuses any other. */
export const autosaveKind = 'tessaplan.autosave';

/** The `version` member of the head. */
export const autosaveHeadVersion = 1;

/**
 * The head of an autosave as compact JSON text, members in their fixed order; `savedAt` is the
 * time in UTC with milliseconds.
 */
export function autosaveHead(file: string | null, savedAt: Date): string {
  return JSON.stringify({
    kind: autosaveKind,
    version: autosaveHeadVersion,
    savedAt: savedAt.toISOString(),
    projectFile: file,
  });
}

/** Where a project's autosaves go: its own folder and name, or the data folder under "Untitled". */
export async function autosaveTarget(file: string | null): Promise<{ dir: string; base: string }> {
  if (file !== null) return { dir: dirName(file), base: fileBaseName(file) };
  return { dir: await invoke('untitled_autosave_dir'), base: untitledBase };
}

/**
 * Writes an autosave of the project and answers the finished file's path. The first failing
 * host call ends it with that call's error; once the host has opened the file, the unfinished
 * file is thrown away first. Autosaves that the host's rotation deleted stay deleted.
 */
export async function writeAutosave(
  file: string | null,
  project: Project,
  store: LayerSource,
  keep: number,
  getBytes: AudioBytesSource,
  now: () => Date = () => new Date(),
): Promise<string> {
  const { dir, base } = await autosaveTarget(file);
  const { manifestProject, tracks } = assignAudioPaths(project, getBytes);
  await invoke('autosave_begin', { dir, base, keep, head: autosaveHead(file, now()) });
  try {
    const put: PutFile = async ({ relPath, bytes }) => {
      await invokeWithBody('autosave_put_bytes', bytes, { 'x-rel': relPath });
      return relPath;
    };
    for (const ref of serializeManifest(manifestProject).refFiles) await put(refFileBytes(ref));

    // The save's cache says which stored files still match the pages; it is only good for the
    // folder it was made in, and an autosave leaves it as it is.
    const cache = file === null ? undefined : layerFileCacheOf(store);
    const usable = cache !== undefined && cache.dir === pathKey(dir) ? cache.layers : undefined;
    const putRef = (relPath: string) => invoke('autosave_put_ref', { dir, relPath });
    const { layerFiles } = await writeLayerFiles(project, store, usable, put, putRef);

    if (file !== null) {
      // A saved project's sound goes into its folder once, never into the autosave.
      await writeAudioFiles(dir, tracks, getBytes, async ({ relPath, bytes }) => {
        await invoke('write_files_to_dir', { dir, files: [{ relPath, base64: bytesToBase64(bytes) }] });
        return relPath;
      });
    } else {
      for (const track of tracks) {
        const bytes = getBytes(track.id);
        if (bytes === null) continue;
        await put({
          relPath: track.relPath!,
          bytes: bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes),
        });
      }
    }

    const manifest = serializeManifest(manifestProject, { layerFiles }).json;
    return await invoke('autosave_end', { manifest });
  } catch (error) {
    await invoke('autosave_abort').catch(() => undefined);
    throw error;
  }
}
