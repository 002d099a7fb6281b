// One save of a project into its folder, as a sequence of host calls: begin, the reference
// pictures, the changed layer pictures, the sound files the folder lacks, the
// manifest with the files to keep, and the clean-up of the sound folder. Every call is
// awaited before the next, which the host's save session relies on.

import type { PageRasterStore } from '../model/rasterStore';
import type { Page, Project } from '../model/records';
import { base64ToBytes, invokeWithBody } from '../host/bytes';
import { invoke } from '../host/host';
import type { AudioTrack } from '../model/timelineRecords';
import { assignAudioPaths, type AudioBytesSource } from './audioNames';
import { layerKey, serializeManifest, type RefFile } from './manifest';
import { pathKey, splitPath } from './paths';
import { forgetFolderAudio, isAudioWritten, markAudioWritten, trimWrittenAudio } from './writtenAudio';

/** The content folders every save cleans of files the manifest no longer names. */
export const saveCleanDirs = ['Pages', 'Refs'];
/** A host error holding this text means a file the save relied on is gone; the save is tried once more. */
export const missingMarker = '[missing]';
/** The autosave base name of a project that was never saved. */
export const untitledBase = 'Untitled';

/** What a save reads of the page raster store. */
export type LayerSource = Pick<PageRasterStore, 'layerRevision' | 'exportLayerBlob'>;

/** One file sent to the host during a save. */
export interface SaveFile {
  relPath: string;
  bytes: Uint8Array;
}

/** Sends one file; answers the project-relative path the host stored it under. */
export type PutFile = (file: SaveFile) => Promise<string>;

/**
 * What a save remembers of one layer: the layer revision it read before taking the picture,
 * and the file it left (null: no ink). A revision is never reused, so a match means the
 * layer has not changed since.
 */
export interface CachedLayer {
  rev: number;
  rel: string | null;
}

/** The layer files a store's last save left in one folder. */
export interface LayerFileCache {
  /** Key of the project folder. */
  dir: string;
  layers: Map<string, CachedLayer>;
}

// One cache per raster store, gone together with the store when its session ends.
const layerFileCaches = new WeakMap<LayerSource, LayerFileCache>();

/** The store's layer-file cache, if a save or an opening made one. */
export function layerFileCacheOf(store: LayerSource): LayerFileCache | undefined {
  return layerFileCaches.get(store);
}

/** What seeding the cache needs of an opened project. */
export interface OpenedFolder {
  dir: string | null;
  fromAutosave: boolean;
  layerRel(pageId: string, layerId: string): string | null;
}

/**
 * After opening a project folder: its layer files count as saved, so the first save sends only
 * changed layers. A project that opens page by page seeds each page once its pictures are in,
 * before anything can draw on it; `pages` are added to what the store's cache holds.
 */
export function seedLayerCache(
  store: LayerSource,
  loaded: OpenedFolder,
  project: Project,
  pages: readonly Page[] = project.sheet.pages,
): void {
  if (loaded.dir === null || loaded.fromAutosave) return;
  const dir = pathKey(loaded.dir);
  const known = layerFileCaches.get(store);
  const layers = known?.dir === dir ? known.layers : new Map<string, CachedLayer>();
  for (const page of pages) {
    for (const layer of page.layers) {
      const rev = store.layerRevision(page.id, layer.id);
      layers.set(layerKey(page.id, layer.id), { rev, rel: loaded.layerRel(page.id, layer.id) });
    }
  }
  layerFileCaches.set(store, { dir, layers });
}

/** A reference picture's bytes, ready to send. */
export function refFileBytes(file: RefFile): SaveFile {
  return { relPath: file.relPath, bytes: base64ToBytes(file.base64) };
}

/** The picture table of a save and the cache it leaves. */
export interface WrittenLayers {
  layerFiles: Map<string, string>;
  next: Map<string, CachedLayer>;
}

/**
 * Sends the picture of every layer that changed since the cache saw it; the other layers keep
 * their cached files. With `putRef`, every cached file is passed to
 * it, and a failure there sends that layer after all.
 */
export async function writeLayerFiles(
  project: Project,
  store: LayerSource,
  cache: ReadonlyMap<string, CachedLayer> | undefined,
  put: PutFile,
  putRef?: (rel: string) => Promise<unknown>,
): Promise<WrittenLayers> {
  const layerFiles = new Map<string, string>();
  const next = new Map<string, CachedLayer>();
  for (const page of project.sheet.pages) {
    for (const layer of page.layers) {
      const key = layerKey(page.id, layer.id);
      // Read before the picture is taken: an edit made meanwhile leaves the layer looking
      // changed to the next save, never unchanged.
      const rev = store.layerRevision(page.id, layer.id);
      const cached = cache?.get(key);
      let rel: string | null | undefined;
      if (cached && cached.rev === rev) {
        const cachedRel = cached.rel;
        rel =
          putRef && cachedRel !== null
            ? await putRef(cachedRel).then(
                () => cachedRel,
                () => undefined,
              )
            : cachedRel;
      }
      if (rel === undefined) {
        const blob = await store.exportLayerBlob(page.id, layer.id);
        rel = blob
          ? await put({
              relPath: `Pages/${page.id}/${layer.id}.png`,
              bytes: new Uint8Array(await blob.arrayBuffer()),
            })
          : null;
      }
      if (rel !== null) layerFiles.set(key, rel);
      next.set(key, { rev, rel });
    }
  }
  return { layerFiles, next };
}

function toBytes(bytes: Uint8Array | ArrayBuffer): Uint8Array {
  return bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
}

/**
 * Sends each track's sound unless the folder already holds it under the track's path; answers
 * the paths taken as already there, which the commit checks, so that a file deleted from
 * outside is reported missing and the retry sends it again from the engine's bytes.
 */
export async function writeAudioFiles(
  dir: string,
  tracks: readonly AudioTrack[],
  getBytes: AudioBytesSource,
  put: PutFile,
): Promise<string[]> {
  const relied: string[] = [];
  for (const track of tracks) {
    const relPath = track.relPath!;
    const bytes = getBytes(track.id);
    if (isAudioWritten(dir, relPath, track.id)) {
      if (bytes !== null) relied.push(relPath);
      continue;
    }
    if (bytes === null) continue;
    await put({ relPath, bytes: toBytes(bytes) });
    markAudioWritten(dir, relPath, track.id);
  }
  return relied;
}

/** What a save stored. */
export interface SaveResult {
  /** The project's tracks with the sound paths this save gave them, in project order. */
  audioTracks: AudioTrack[];
}

const noBytes: AudioBytesSource = () => null;

/** The text of a host failure or of an error raised on the page. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * One attempt at saving the project into the manifest path `file`; the first failing call ends
 * it with the host's error. `unreadable` lists files the opening could not read, which the host
 * must leave in place.
 */
export async function writeProjectFolder(
  file: string,
  project: Project,
  store: LayerSource,
  getBytes: AudioBytesSource,
  unreadable: readonly string[],
  useCache: boolean,
): Promise<SaveResult> {
  const { dir, name: manifestName } = splitPath(file);
  const put: PutFile = ({ relPath, bytes }) =>
    invokeWithBody('save_put_bytes', bytes, { 'x-dir': dir, 'x-rel': relPath });
  const { manifestProject, tracks } = assignAudioPaths(project, getBytes);
  await invoke('save_begin', { dir, manifestName, cleanDirs: saveCleanDirs });

  const refs = new Map<string, string>();
  for (const ref of serializeManifest(manifestProject).refFiles)
    refs.set(ref.cutId, await put(refFileBytes(ref)));

  const cache = layerFileCaches.get(store);
  const usable = useCache && cache !== undefined && cache.dir === pathKey(dir) ? cache.layers : undefined;
  const { layerFiles, next } = await writeLayerFiles(project, store, usable, put);

  const reliedAudio = await writeAudioFiles(dir, tracks, getBytes, put);

  await invoke('save_commit', {
    dir,
    manifestName,
    projectJson: serializeManifest(manifestProject, { layerFiles, refs }).json,
    keep: [...layerFiles.values(), ...refs.values(), ...reliedAudio],
    protect: [...unreadable],
    cleanDirs: saveCleanDirs,
  });
  layerFileCaches.set(store, { dir: pathKey(dir), layers: next });

  const audioKeep = [
    ...tracks.map((track) => track.relPath!),
    ...unreadable.filter((rel) => pathKey(rel).startsWith('audio/')),
  ].map((rel) => rel.slice('Audio/'.length));
  await invoke('prune_dir', { dir, sub: 'Audio', keep: audioKeep });
  trimWrittenAudio(dir, tracks);
  return { audioTracks: tracks };
}

/**
 * Saves the project into the manifest path `file`. When the host reports a file the save relied
 * on as missing, the layer-file cache and what is known of the folder's sound files are dropped
 * and the save runs once more, sending every layer and every sound the engine holds; any other
 * failure, or a second one, is thrown as it came.
 */
export async function saveProject(
  file: string,
  project: Project,
  store: LayerSource,
  getBytes: AudioBytesSource = noBytes,
  unreadable: readonly string[] = [],
): Promise<SaveResult> {
  try {
    return await writeProjectFolder(file, project, store, getBytes, unreadable, true);
  } catch (error) {
    if (!errorText(error).includes(missingMarker)) throw error;
    layerFileCaches.delete(store);
    forgetFolderAudio(splitPath(file).dir);
    return writeProjectFolder(file, project, store, getBytes, unreadable, false);
  }
}
