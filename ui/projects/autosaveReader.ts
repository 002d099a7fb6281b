// Reading autosaves back: the newest one of a project, whether one still belongs to the saved
// project its head names, and an autosave file turned into a project the opening road can
// open. Files the autosave does not hold are read from the project folder when it is known.

import { t } from '../i18n/language';
import type { Project } from '../model/records';
import { bytesToBase64, invokeForBytes } from '../host/bytes';
import { invoke } from '../host/host';
import { autosaveKind } from './autosaveWriter';
import { decodeProject, layerFileResolver } from './manifestReader';
import { dirName, joinPath, pathKey, splitPath } from './paths';
import type { AutosaveEntry } from '../host/commands';

/** An autosave read as a project, ready for the opening road. */
export interface LoadedAutosave {
  project: Project;
  /** The saved project the autosave belongs to, or null. */
  file: string | null;
  /** That project's folder, or null. */
  dir: string | null;
  fromAutosave: true;
  fromPrev: false;
  oldFormat: false;
  /** The bytes of one file of the snapshot, or null. */
  readFile(relPath: string): Promise<Uint8Array | null>;
  /** A layer's picture path, or null for a blank layer. */
  layerRel(pageId: string, layerId: string): string | null;
  /** Sound files of the project folder that exist but could not be read; grows while reading. */
  unreadable: string[];
  /** Closes the autosave in the host; never fails. */
  release(): Promise<void>;
  /** Lower-case paths of the sound files that can be read. */
  audioFiles: Set<string>;
}

/** The newest autosave of a base name in a folder's "Auto Saves"; null when there is none or the host cannot say. */
export async function newestAutosave(dir: string, base: string): Promise<AutosaveEntry | null> {
  try {
    const entry = await invoke('newest_autosave', { dir, base });
    return entry && typeof entry.path === 'string' ? entry : null;
  } catch {
    return null;
  }
}

/**
 * The project file an autosave belongs to: its base name's ".tspl" beside the "Auto Saves" folder
 * that holds it, when that is the file its head recorded ("/" and "\" alike, letter case
 * ignored). Spelled from the autosave's own location, so a moved project folder still matches;
 * null for an autosave lying anywhere else or recorded for no file.
 */
export function autosaveProjectFile(bakPath: string, recordedFile: string | null): string | null {
  if (!recordedFile) return null;
  const { dir: folder, name } = splitPath(bakPath);
  const match = /^(.+)-\d+\.bak$/i.exec(name);
  if (!match) return null;
  const { dir: parent, name: folderName } = splitPath(folder);
  if (pathKey(folderName) !== 'auto saves' || parent === '') return null;
  const candidate = joinPath(parent, `${match[1]}.tspl`);
  const key = (path: string) => pathKey(path.replaceAll('/', '\\'));
  return key(candidate) === key(recordedFile) ? candidate : null;
}

/**
 * Opens an autosave file as a project. The host keeps the file open until `release`; any failure
 * here releases it before it is passed on.
 */
export async function readAutosave(bakPath: string): Promise<LoadedAutosave> {
  const opened = await invoke('autosave_open', { path: bakPath });
  const release = () =>
    invoke('autosave_close').then(
      () => undefined,
      () => undefined,
    );
  try {
    if (opened.kind !== autosaveKind) throw new Error(t('app.file.notAutosave'));
    const stored = new Set(opened.relPaths.map(pathKey));
    const file = autosaveProjectFile(bakPath, opened.projectFile);
    const folder = file === null ? null : dirName(file);
    const unreadable: string[] = [];

    const readFile = async (relPath: string): Promise<Uint8Array | null> => {
      const key = pathKey(relPath);
      if (stored.has(key))
        return invokeForBytes('autosave_read_file', { path: bakPath, relPath }).catch(() => null);
      if (folder === null) return null;
      try {
        return await invokeForBytes('read_project_file', { dir: folder, relPath });
      } catch {
        // Only sound lies in the project folder rather than in the autosave; a picture that is
        // missing there is simply a blank layer or a dropped reference.
        if (key.startsWith('audio/') && !unreadable.includes(relPath)) unreadable.push(relPath);
        return null;
      }
    };

    const project = await decodeProject(opened.manifest, async (path) => {
      const bytes = await readFile(path);
      return bytes === null ? null : bytesToBase64(bytes);
    });
    const audioFiles = new Set([...stored].filter((key) => key.startsWith('audio/')));
    if (folder !== null) {
      for (const track of project.audioTracks ?? [])
        if (track.relPath) audioFiles.add(pathKey(track.relPath));
    }
    return {
      project,
      file,
      dir: folder,
      fromAutosave: true,
      fromPrev: false,
      oldFormat: false,
      readFile,
      layerRel: layerFileResolver(opened.manifest, (key) => stored.has(key)),
      unreadable,
      release,
      audioFiles,
    };
  } catch (error) {
    await release();
    throw error;
  }
}
