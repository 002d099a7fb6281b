// The editor's Save and Save As: choosing the target with its questions, the save itself in
// the editing session's lane, and what a finished save leaves behind (the saved mark, the
// project folder, the recent list, the autosaves of the untitled project).

import { logError } from '../host/errorLog';
import { invoke, isNativeHost } from '../host/host';
import { askConfirm, showMessage } from '../host/messageBoxes';
import type { EditorRootApi, SaveOutcome } from '../editor/editorServices';
import type { AudioBytesSource } from './audioNames';
import { dirName, joinPath, projectPathFor } from './paths';
import { addRecent } from './recentProjects';
import { applySavedAudioPaths } from '../model/savedAudioPaths';
import { saveProject, untitledBase } from './saveProject';

/** The text a failure is shown with: a host error as it stands, a page error as "Error: " and its message. */
export function failureText(error: unknown): string {
  return error instanceof Error ? `Error: ${error.message}` : String(error);
}

/** The save chooser with the project's name offered; the manifest path inside a folder of its own, or null. */
export async function pickSavePath(defaultName: string): Promise<string | null> {
  const chosen = await invoke('pick_save_path', { defaultName });
  return typeof chosen === 'string' && chosen !== '' ? projectPathFor(chosen) : null;
}

/** `path_exists`, a failing call counting as false. */
export async function pathExists(path: string): Promise<boolean> {
  return (await invoke('path_exists', { path }).catch(() => false)) === true;
}

/**
 * Whether saving to `target` would replace a project: its manifest exists, or its folder holds a
 * project of the old format, whose pictures the save's clean-up would otherwise touch unasked.
 */
export async function targetHoldsProject(target: string): Promise<boolean> {
  return (await pathExists(target)) || (await pathExists(joinPath(dirName(target), 'project.json')));
}

/** What the save road reads besides the root. */
export interface SaveRoadOptions {
  /** The sound bytes of a track; by default those the saving session's audio engine holds. */
  getBytes?: AudioBytesSource;
}

// The autosaves of a never-saved project belong to nobody once it has a file.
async function clearUntitledAutosaves(): Promise<void> {
  const dir = await invoke('untitled_autosave_dir').catch(() => null);
  if (typeof dir !== 'string') return;
  await invoke('clear_autosaves', { dir, base: untitledBase }).catch(() => undefined);
}

async function chooseTarget(root: EditorRootApi, saveAs: boolean): Promise<string | null> {
  const { file, project } = root.state();
  const target = file === null || saveAs ? await pickSavePath(project.name) : file;
  if (target === null || target === file) return target;
  if (!(await targetHoldsProject(target))) return target;
  return (await askConfirm(root.t('app.overwriteProject', { file: target }))) ? target : null;
}

/**
 * Saves the current project: to its file, or (without one, or for Save As) to a place the user
 * picks. Answers the manifest path, or null when nothing was saved; a save while another runs
 * does nothing.
 */
export async function saveCurrentProject(
  root: EditorRootApi,
  saveAs: boolean,
  options: SaveRoadOptions = {},
): Promise<string | null> {
  if (root.saveRunning()) return null;
  root.setSaveRunning(true);
  let busy = false;
  try {
    const hadFile = root.state().file !== null;
    const target = await chooseTarget(root, saveAs);
    if (target === null) return null;
    const session = root.state().session;
    busy = true;
    root.showBusy(root.t('app.busy.saving', { name: root.state().project.name }));
    const outcome = await session.exclusive(async (): Promise<SaveOutcome> => {
      // A project still loading its pages is saved once every picture is in, and with every
      // file found unreadable meanwhile kept.
      await session.store.allArrived();
      const state = root.state();
      if (state.session !== session) throw new Error('the project was closed before it could be saved');
      // The cuts as the ink stands: a row drawn on just before the save is saved as a cut.
      root.settleInk(session);
      const snapshot = root.state().project;
      const savePoint = session.undo.savePoint();
      const protect = target === state.file ? session.unreadable : [];
      const getBytes = options.getBytes ?? ((id: string) => session.audio.getBytes(id));
      const saved = await saveProject(target, snapshot, session.store, getBytes, protect);
      // The saved signature is taken with the sound paths the save gave, as the project will hold them.
      return {
        file: target,
        snapshot: applySavedAudioPaths(snapshot, saved.audioTracks),
        savePoint,
        audioTracks: saved.audioTracks,
      };
    });
    root.completeSave(session, outcome);
    addRecent(target, outcome.snapshot.name);
    root.rerender();
    if (!hadFile && isNativeHost()) await clearUntitledAutosaves();
    return target;
  } catch (error) {
    logError('save failed', error);
    await showMessage(root.t('app.saveFailed', { error: failureText(error) }), true).catch(() => undefined);
    return null;
  } finally {
    if (busy) root.showBusy(null);
    root.setSaveRunning(false);
  }
}
