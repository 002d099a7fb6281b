// A new project made from the Hub's form: its folder named after it, in the chosen location or
// where the user picks, saved at once so the folder, its sub-folders and the manifest exist,
// then made current and put at the top of the recent list.

import { createProject, isValidFps, type AspectRatio, type Project } from '../model/records';
import type { EditorRootApi } from '../editor/editorServices';
import type { EditSession } from '../editor/session';
import { logError } from '../host/errorLog';
import { askConfirm, showMessage } from '../host/messageBoxes';
import { isAspect, safeFolderName } from './hubForm';
import { dirName, joinPath } from './paths';
import { addRecent } from './recentProjects';
import { failureText, pathExists, pickSavePath } from './saveRoad';
import { saveProject } from './saveProject';

/** The request of the Hub's Create button. */
export interface HubCreate {
  name: string;
  fps: number;
  aspectRatio: AspectRatio;
  location: string | null;
}

/** Reads a Hub request; anything malformed is refused before a folder is touched. */
export function readHubCreate(args: unknown): HubCreate | null {
  if (typeof args !== 'object' || args === null) return null;
  const { name, fps, aspectRatio, location } = args as Record<string, unknown>;
  if (typeof name !== 'string' || safeFolderName(name) === '') return null;
  if (!isValidFps(fps) || !isAspect(aspectRatio)) return null;
  if (location !== null && (typeof location !== 'string' || location === '')) return null;
  return { name, fps, aspectRatio, location };
}

/** What creating needs besides the root. */
export interface CreateContext {
  root: EditorRootApi;
  /** The root's latest dirty flag. */
  dirty(): boolean;
  newSession(project: Project): EditSession;
}

/** Creates, saves and opens a new project; true when it became current. */
export async function createProjectFromHub(ctx: CreateContext, request: HubCreate): Promise<boolean> {
  const { root } = ctx;
  const t = root.t;
  if (ctx.dirty() && !(await askConfirm(t('app.confirmNew')))) return false;
  const folderName = safeFolderName(request.name);
  const file =
    request.location !== null
      ? joinPath(request.location, folderName, `${folderName}.tspl`)
      : await pickSavePath(folderName);
  if (file === null) return false;
  const folder = dirName(file);
  if (await pathExists(folder)) {
    await showMessage(t('app.folderExists', { path: folder }), true).catch(() => undefined);
    return false;
  }
  const project = createProject(request.name, request.fps, request.aspectRatio);
  const session = ctx.newSession(project);
  try {
    await saveProject(file, project, session.store);
  } catch (error) {
    logError('create failed', error);
    await showMessage(t('app.createFailed', { error: failureText(error) }), true).catch(() => undefined);
    return false;
  }
  await root.switchProject({ project, session, file });
  addRecent(file, project.name);
  root.rerender();
  return true;
}
