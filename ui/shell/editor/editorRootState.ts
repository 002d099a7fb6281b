// The editor root's main state: the project, the session made for it, the page shown and the
// manifest path. The four change together, so a project never meets another project's
// session or file.

import { createProject, defaultFps, type Project } from '../../model/records';
import { createSession, type EditSession } from './session';

/** The editor root's main state, replaced as a whole when a project becomes current. */
export interface EditorState {
  project: Project;
  session: EditSession;
  currentPageId: string;
  /** Absolute path of the project's manifest; null for a project never saved. */
  file: string | null;
}

/** The selected sheet row. */
export interface RowRef {
  pageId: string;
  row: number;
}

/** The open cell editor. */
export interface CellEdit extends RowRef {
  kind: string;
  text: string;
}

/** The mode the Hub window is kept open in, or null for no Hub. */
export type HubMode = 'startup' | 'menu' | null;

/** A new untitled project: 30 fps, "16:9", one page. */
export function untitledProject(untitledName: string): Project {
  return createProject(untitledName, defaultFps, '16:9');
}

/** The state for a project that becomes current: a fresh session and its first page. */
export function editorStateFor(
  project: Project,
  session: EditSession = createSession(project),
  file: string | null = null,
): EditorState {
  return { project, session, currentPageId: project.sheet.pages[0].id, file };
}

/** The state with the project replaced; the same state when the project is the same. */
export function withProject(state: EditorState, project: Project): EditorState {
  return state.project === project ? state : { ...state, project };
}
