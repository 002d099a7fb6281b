// Opening a project: the manifest and its folder listing read from the host, every layer picture
// put into a new session's raster store, and the questions on the way (a newer autosave, a
// damaged manifest with its ".prev" copy, the old format, unreadable files). The old project
// stays current until the new one's first page is in; its other pages load after the switch.

import { freeBuffer } from '../model/pixelWorkers';
import type { PageRasterStore } from '../model/rasterStore';
import type { Page, Project } from '../model/records';
import { bytesToBase64, invokeForBytes } from '../host/bytes';
import type { EditorRootApi } from '../editor/editorServices';
import { busyProgressLabel, formatClockTime } from '../editor/editorState';
import type { EditSession } from '../editor/session';
import { logError } from '../host/errorLog';
import { invoke } from '../host/host';
import { askConfirm, showMessage } from '../host/messageBoxes';
import { newestAutosave, readAutosave } from './autosaveReader';
import { decodeProject, layerFileResolver, readLayerFiles, type Base64Reader } from './manifestReader';
import { fileBaseName, joinPath, pathKey, splitPath } from './paths';
import { addRecentAfterOpen } from './recentProjects';
import { seedLayerCache } from './saveProject';
import { failureText, pathExists } from './saveRoad';
import { recordFolderAudio } from './writtenAudio';

/** A project read from disk, ready to become current. */
export interface LoadedProject {
  project: Project;
  /** The project's ".tspl" manifest, or null when it has none. */
  file: string | null;
  /** The project folder, or null. */
  dir: string | null;
  fromAutosave: boolean;
  fromPrev: boolean;
  /** The manifest has no picture table: the project must be converted. */
  oldFormat: boolean;
  /** The bytes of one project file in a buffer of their own (the caller may free it), or null. */
  readFile(relPath: string): Promise<Uint8Array | null>;
  /** A layer's picture path, or null for a blank layer. */
  layerRel(pageId: string, layerId: string): string | null;
  /** Files that exist but could not be read; grows while the layers are loaded. */
  unreadable: string[];
  /** Frees what the reader holds open. */
  release(): Promise<void>;
  /** Lower-case paths of the sound files present. */
  audioFiles: Set<string>;
}

/** An autosave newer than its manifest by more than this is offered instead. */
export const newerAutosaveMarginMs = 2000;

/** Unreadable files named in the question; the rest are summed up by "…". */
export const unreadableListed = 8;

/** The backup of a manifest that the last save replaced. */
export function prevPath(file: string): string {
  return `${file}.prev`;
}

const isManifest = (path: string) => /\.tspl$/i.test(path);

function noteOnce(list: string[], relPath: string): void {
  if (!list.includes(relPath)) list.push(relPath);
}

/** A reader of project files as Base64, for the reference pictures of a manifest. */
export function base64Reader(readFile: (relPath: string) => Promise<Uint8Array | null>): Base64Reader {
  return async (relPath) => {
    const bytes = await readFile(relPath);
    return bytes === null ? null : bytesToBase64(bytes);
  };
}

/** The ".tspl" a project folder's "project.json" turns into at its next save. */
export function manifestForOldFile(dir: string): string {
  const folder = splitPath(dir).name;
  return joinPath(dir, folder === '' ? 'project.tspl' : `${folder}.tspl`);
}

/** Reads a project folder through its manifest (or, with `fromPrev`, the manifest's ".prev" copy). */
export async function loadProjectFolder(path: string, fromPrev = false): Promise<LoadedProject> {
  const loaded = await invoke('load_project_v3', {
    jsonPath: fromPrev ? prevPath(path) : path,
  });
  const { dir, projectJson } = loaded;
  const listing = new Set(loaded.filePaths.map(pathKey));
  const unreadable: string[] = [];
  const readFile = async (relPath: string): Promise<Uint8Array | null> => {
    try {
      return await invokeForBytes('read_project_file', { dir, relPath });
    } catch {
      // Only a file that is there but cannot be read is worth a question; a missing one is blank.
      if (listing.has(pathKey(relPath.replaceAll('\\', '/')))) noteOnce(unreadable, relPath);
      return null;
    }
  };
  const project = await decodeProject(projectJson, base64Reader(readFile));
  const audioFiles = new Set([...listing].filter((key) => key.startsWith('audio/')));
  recordFolderAudio(dir, audioFiles, project.audioTracks);
  const named = splitPath(path).name.toLowerCase() === 'project.json';
  return {
    project,
    file: named ? manifestForOldFile(dir) : path,
    dir,
    fromAutosave: false,
    fromPrev,
    oldFormat: readLayerFiles(projectJson) === null,
    readFile,
    layerRel: layerFileResolver(projectJson, (key) => listing.has(key)),
    unreadable,
    release: async () => undefined,
    audioFiles,
  };
}

/** Reads a project file: an autosave (".bak") or a project folder's manifest. */
export function openProjectFile(path: string, fromPrev = false): Promise<LoadedProject> {
  return /\.bak$/i.test(path) ? readAutosave(path) : loadProjectFolder(path, fromPrev);
}

/** The open-project chooser; the chosen path or null. */
export async function pickProjectFile(): Promise<string | null> {
  const chosen = await invoke('pick_project_json');
  return typeof chosen === 'string' && chosen !== '' ? chosen : null;
}

/** What opening puts a picture into. */
export type LayerSink = Pick<
  PageRasterStore,
  'importLayerBlob' | 'contentRevision' | 'hasLayer' | 'pageArrived' | 'wantedPages'
>;

// Layer files read ahead of the one being handed to the store. Each answer reaches the page's
// thread whole, and several arriving together hold up its frames; one file read while the one
// before is handed over keeps the decoders busy as well.
const layerReadsAhead = 1;
// Pictures handed to the store ahead of the one it is putting, so their decodes overlap.
const layerPutsAhead = 6;

// A layer's picture bytes, or null for a blank layer or a file that could not be read.
async function readLayerBytes(
  loaded: LoadedProject,
  pageId: string,
  layerId: string,
): Promise<Uint8Array | null> {
  const rel = loaded.layerRel(pageId, layerId);
  if (rel === null) return null;
  const bytes = await loaded.readFile(rel);
  if (bytes === null) noteOnce(loaded.unreadable, rel);
  return bytes;
}

// Puts a layer's picture into the store; a picture that cannot be used is noted as unreadable.
// A layer deleted while its picture was on the way is no failure: nothing waits for it.
async function putLayerBytes(
  store: LayerSink,
  loaded: LoadedProject,
  pageId: string,
  layerId: string,
  bytes: Uint8Array | null,
): Promise<void> {
  if (bytes === null || !store.hasLayer(pageId, layerId)) return;
  try {
    // The blob takes its own copy: the bytes are copied once more only when shared. The
    // bytes read are given back at once rather than at the engine's next garbage collection.
    const part =
      bytes.buffer instanceof ArrayBuffer ? (bytes as Uint8Array<ArrayBuffer>) : new Uint8Array(bytes);
    const image = new Blob([part], { type: 'image/png' });
    freeBuffer(part.buffer);
    await store.importLayerBlob(pageId, layerId, image);
  } catch {
    if (store.hasLayer(pageId, layerId))
      noteOnce(loaded.unreadable, loaded.layerRel(pageId, layerId) ?? layerId);
  }
}

/** How `loadLayerFiles` goes through the pages. */
export interface LayerLoadOptions {
  /** Called with the share of the layers done after each one. */
  progress?: (fraction: number) => void;
  /** Called once every layer of a page is in the store (or could not be read). */
  pageDone?: (pageId: string) => void;
  /** Checked before each layer: true stops the load (the pages left are not done). */
  stopped?: () => boolean;
}

/**
 * Puts every layer picture of the pages into the store, page by page, in layer order; a page
 * a reader of the store waits for goes next. The next file is read while one is handed over,
 * and pictures are handed over without waiting for those before, so reading, decoding and
 * building mips overlap; the store still applies them in order.
 */
export async function loadLayerFiles(
  store: LayerSink,
  loaded: LoadedProject,
  pages: readonly Page[],
  options: LayerLoadOptions = {},
): Promise<void> {
  const total = pages.reduce((sum, page) => sum + page.layers.length, 0);
  const left = [...pages];
  const order: { pageId: string; layerId: string }[] = [];
  const remaining = new Map<string, number>();
  let done = 0;
  const pageDone = (pageId: string) => {
    remaining.delete(pageId);
    options.pageDone?.(pageId);
  };
  // Lays out the next page's layers once those before are taken.
  const extend = () => {
    const wanted = store.wantedPages().find((id) => left.some((page) => page.id === id));
    const at = wanted === undefined ? 0 : left.findIndex((page) => page.id === wanted);
    const [page] = left.splice(at, 1);
    if (page.layers.length === 0) pageDone(page.id);
    else remaining.set(page.id, page.layers.length);
    for (const layer of page.layers) order.push({ pageId: page.id, layerId: layer.id });
  };
  const settled = (pageId: string) => {
    options.progress?.(++done / total);
    const count = (remaining.get(pageId) ?? 1) - 1;
    if (count > 0) remaining.set(pageId, count);
    else pageDone(pageId);
  };
  const reads: Promise<Uint8Array | null>[] = [];
  const read = (i: number) => {
    while (order.length <= i && left.length > 0) extend();
    if (i >= order.length || i < reads.length) return;
    reads[i] = readLayerBytes(loaded, order[i].pageId, order[i].layerId);
    // A failed read ahead is met when its turn comes; until then it is no unhandled failure.
    reads[i].catch(() => undefined);
  };
  const puts: Promise<void>[] = [];
  for (let i = 0; ; i += 1) {
    if (options.stopped?.()) break;
    read(i);
    if (i >= order.length) break;
    for (let k = i + 1; k <= i + layerReadsAhead; k += 1) read(k);
    const { pageId, layerId } = order[i];
    puts.push(putLayerBytes(store, loaded, pageId, layerId, await reads[i]).finally(() => settled(pageId)));
    // Bytes handed over wait in the store; keep only a few of them waiting.
    if (i >= layerPutsAhead) await puts[i - layerPutsAhead];
  }
  await Promise.all(puts);
}

/** A track's sound read at opening, waiting to be decoded. */
export interface KeptSound {
  id: string;
  fileName: string;
  bytes: Uint8Array;
  muted: boolean;
  gainDb: number;
  relPath: string;
}

/** Reads the sound file of every track whose stored file the folder holds, in track order. */
export async function readSoundFiles(loaded: LoadedProject, project: Project): Promise<KeptSound[]> {
  const kept: KeptSound[] = [];
  for (const track of project.audioTracks ?? []) {
    const relPath = track.relPath;
    if (!relPath || !loaded.audioFiles.has(pathKey(relPath))) continue;
    const bytes = await loaded.readFile(relPath);
    if (bytes === null) continue;
    kept.push({
      id: track.id,
      fileName: track.fileName,
      bytes,
      muted: track.muted === true,
      gainDb: track.gainDb ?? 0,
      relPath,
    });
  }
  return kept;
}

/**
 * Decodes the read sounds into the session's engine. A sound that cannot be decoded is noted as
 * unreadable: its track keeps its path, and the save protects the file instead of dropping it.
 */
export async function decodeSounds(
  session: EditSession,
  sounds: readonly KeptSound[],
  unreadable: string[],
): Promise<void> {
  session.audio.clearTracks();
  for (const sound of sounds) {
    try {
      await session.audio.addBytes(sound.id, sound.fileName, sound.bytes, sound.muted, sound.gainDb);
    } catch (error) {
      logError('audio decode failed', error);
      noteOnce(unreadable, sound.relPath);
    }
  }
}

/**
 * The unreadable files in a fixed order, whatever order the parallel reads failed in: layer
 * pictures in page and layer order, then the other files by path.
 */
export function unreadableInOrder(
  loaded: Pick<LoadedProject, 'unreadable' | 'layerRel'>,
  project: Project,
): string[] {
  const rank = new Map<string, number>();
  for (const page of project.sheet.pages) {
    for (const layer of page.layers) {
      const rel = loaded.layerRel(page.id, layer.id);
      if (rel !== null && !rank.has(rel)) rank.set(rel, rank.size);
      if (!rank.has(layer.id)) rank.set(layer.id, rank.size);
    }
  }
  const key = (rel: string) => rank.get(rel) ?? Number.POSITIVE_INFINITY;
  return [...loaded.unreadable].sort((a, b) => key(a) - key(b) || (a < b ? -1 : a > b ? 1 : 0));
}

/** The values of the unreadable-files question. */
export function unreadableValues(list: readonly string[]): { n: number; list: string } {
  const shown = list.slice(0, unreadableListed).join('\n');
  return { n: list.length, list: list.length > unreadableListed ? `${shown}\n\u2026` : shown };
}

async function fileModifiedMs(path: string): Promise<number | null> {
  const ms = await invoke('file_modified_ms', { path }).catch(() => null);
  return typeof ms === 'number' ? ms : null;
}

// An autosave written well after the manifest holds work the manifest lacks.
async function preferNewerAutosave(root: EditorRootApi, path: string): Promise<string> {
  if (!isManifest(path)) return path;
  const newest = await newestAutosave(splitPath(path).dir, fileBaseName(path));
  const manifestMs = await fileModifiedMs(path);
  if (newest === null || manifestMs === null || newest.modifiedMs <= manifestMs + newerAutosaveMarginMs)
    return path;
  const time = formatClockTime(new Date(newest.modifiedMs));
  return (await askConfirm(root.t('app.newerAutosave', { time }))) ? newest.path : path;
}

async function readWithFallback(root: EditorRootApi, path: string): Promise<LoadedProject> {
  try {
    return await openProjectFile(path);
  } catch (first) {
    if (!isManifest(path) || !(await pathExists(prevPath(path)))) throw first;
    if (!(await askConfirm(root.t('app.openPrev', { error: failureText(first) })))) throw first;
    return openProjectFile(path, true);
  }
}

/** What the opening road makes besides the root. */
export interface OpenRoadOptions {
  /** Makes the editing session of the opened project. */
  newSession?: (project: Project) => EditSession;
}

// The loads of the pages after the first, by the session they load into.
const pageLoads = new WeakMap<EditSession, Promise<void>>();

/** Settles once the session's pages have all been loaded, or their load stopped. */
export function pagesLoaded(session: EditSession): Promise<void> {
  return pageLoads.get(session) ?? Promise.resolve();
}

/** What loading the pages after the first needs of the opening. */
interface PagesLeft {
  loaded: LoadedProject;
  pages: readonly Page[];
  /** The layer files count as saved once their page is in. */
  seed: boolean;
  /** The files that could not be read are protected by the project's saves. */
  protect: boolean;
  /** Unreadable files the opening told of already. */
  asked: ReadonlySet<string>;
  /** Pages of the project in all, the first one (in already) included. */
  total: number;
}

/**
 * Loads the pages after the first into the store of a session that is current already. Each
 * page lets its readers go on (the drawing target, a save, an export) once its pictures are
 * in; a page someone waits for goes next. The load stops when the session stops being
 * current, and lets every reader of the pages left go on, so nothing waits for it forever.
 */
async function loadPagesLeft(root: EditorRootApi, session: EditSession, left: PagesLeft): Promise<void> {
  const { loaded, pages } = left;
  const store = session.store;
  const current = () => root.state().session === session;
  const notice = (unreadable: string[]) => {
    if (left.protect) session.unreadable = unreadable;
  };
  let done = left.total - pages.length;
  root.showLoading(session, { done, total: left.total });
  try {
    await loadLayerFiles(store, loaded, pages, {
      pageDone: (pageId) => {
        root.showLoading(session, { done: ++done, total: left.total });
        const page = pages.find((p) => p.id === pageId);
        if (left.seed && page) seedLayerCache(store, loaded, loaded.project, [page]);
        notice(unreadableInOrder(loaded, loaded.project));
        store.pageArrived(pageId);
      },
      stopped: () => !current(),
    });
  } catch (error) {
    logError('loading the pages failed', error);
  } finally {
    // Pages not loaded count as unreadable: a save keeps their files rather than blank pictures.
    const notLoaded = pages.filter((page) => store.isPageExpected(page.id));
    for (const page of notLoaded) {
      for (const layer of page.layers) {
        const rel = loaded.layerRel(page.id, layer.id);
        if (rel !== null) noteOnce(loaded.unreadable, rel);
      }
    }
    if (notLoaded.length > 0) notice(unreadableInOrder(loaded, loaded.project));
    for (const page of pages) store.pageArrived(page.id);
    await loaded.release().catch((error: unknown) => logError('open: release', error));
    root.showLoading(session, null);
  }
  const later = unreadableInOrder(loaded, loaded.project).filter((rel) => !left.asked.has(rel));
  if (current() && later.length > 0) {
    await showMessage(root.t('app.unreadableLater', unreadableValues(later)), true).catch(() => undefined);
  }
}

/**
 * Opens a project (the path, or one the user picks) and makes it current; true when it did.
 * Unsaved changes have been asked about already. A failure is logged and shown, and the
 * previous project stays current. The project becomes current as soon as its first page is
 * in; the other pages load after, with their progress shown.
 */
export async function openProject(
  root: EditorRootApi,
  path: string | null,
  options: OpenRoadOptions = {},
): Promise<boolean> {
  // The document as it was when the user chose to leave it.
  const left = { project: root.state().project, history: root.state().session.undo.getVersion() };
  let busy = false;
  try {
    const picked = path ?? (await pickProjectFile());
    if (picked === null) return false;
    // From here the editor is held and says what it opens, so the current sheet is never
    // taken for the project being read.
    busy = true;
    root.showBusy(root.t('app.busy.opening', { name: fileBaseName(picked) }));
    const chosen = await preferNewerAutosave(root, picked);
    const loaded = await readWithFallback(root, chosen);
    const converted = loaded.oldFormat && loaded.file !== null && !loaded.fromAutosave;
    if (converted && !(await askConfirm(root.t('app.convertOld', { name: loaded.project.name })))) {
      await loaded.release();
      return false;
    }
    const session = (options.newSession ?? root.newSession)(loaded.project);
    const [first, ...rest] = loaded.project.sheet.pages;
    // Nothing may draw into, save or export a page before its pictures are in.
    session.store.expectPages(rest.map((page) => page.id));
    const protect = !(converted || (loaded.fromAutosave && loaded.dir === null));
    // The first page loads under the overlay, so no edit is made to a document about to be left.
    const label = root.t('app.busy.opening', { name: loaded.project.name });
    root.showBusy(label);
    let handedOver = false;
    try {
      await loadLayerFiles(session.store, loaded, [first], {
        progress: (fraction) => root.showBusy(busyProgressLabel(label, fraction)),
      });
      if (!converted) seedLayerCache(session.store, loaded, loaded.project, [first]);
      const sounds = await readSoundFiles(loaded, loaded.project);
      const asked = unreadableInOrder(loaded, loaded.project);
      if (asked.length > 0 && !(await askConfirm(root.t('app.unreadableFiles', unreadableValues(asked)))))
        return false;
      await decodeSounds(session, sounds, loaded.unreadable);
      session.unreadable = protect ? unreadableInOrder(loaded, loaded.project) : [];
      // Edits made while the project loaded (keys still reach the editor) are asked about again.
      const state = root.state();
      const edited = state.project !== left.project || state.session.undo.getVersion() !== left.history;
      if (edited && root.documentDirty() && !(await askConfirm(root.t('app.confirmOpenOther')))) return false;
      await root.switchProject({
        project: loaded.project,
        session,
        file: converted ? null : loaded.file,
        loadedUnsaved: loaded.fromAutosave || loaded.fromPrev || converted,
        opened: true,
      });
      if (rest.length > 0) {
        const total = loaded.project.sheet.pages.length;
        const asked = new Set(loaded.unreadable);
        const pagesLeft = { loaded, pages: rest, seed: !converted, protect, asked, total };
        pageLoads.set(session, loadPagesLeft(root, session, pagesLeft));
        handedOver = true;
      }
    } finally {
      if (!handedOver) await loaded.release();
    }
    const opened = { path: chosen, file: loaded.file, fromAutosave: loaded.fromAutosave, converted };
    if (await addRecentAfterOpen(opened, loaded.project.name, pathExists)) root.rerender();
    return true;
  } catch (error) {
    logError('open failed', error);
    await showMessage(root.t('app.openFailed', { error: failureText(error) }), true).catch(() => undefined);
    return false;
  } finally {
    if (busy) root.showBusy(null);
  }
}
