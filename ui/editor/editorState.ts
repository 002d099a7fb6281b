// The editor's state and its small pure rules: the current project with its session, the view
// state around it, which page is current, which layer is drawn on, where a slot lies, and the
// texts the editor shows for the clock and busy progress.

import { createProject, defaultFps, rowsPerPage, type Page, type Project } from '../model/records';
import type { EditSession } from './session';

/**
 * The document part of the editor's state: the project, the session made for it, the page
 * shown and the manifest path. The four change together, so a project never meets another
 * project's session or file.
 */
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

/** How far the pages of an opened project have loaded. */
export interface PagesLoading {
  done: number;
  total: number;
}

/** The body shown under the menu bar. */
export type EditorView = 'sheet' | 'shotlist' | 'timeline';

/** Everything the editor holds: the document and the view state around it. */
export interface EditorStoreState extends EditorState {
  view: EditorView;
  hubMode: HubMode;
  /** The busy overlay's text, or null while it is hidden. */
  busyLabel: string | null;
  /** Editing input is held while a row plan is requested or running. */
  rowPlanHold: boolean;
  /** The project came from an autosave, a ".prev" copy or a conversion and is not saved since. */
  loadedUnsaved: boolean;
  /** `dirtySignature` of the project last saved or made current. */
  savedSignature: string;
  /** Raised by every change of the session's undo history or saved mark. */
  undoVersion: number;
  /** The last autosave's failure text, or null. */
  autosaveError: string | null;
  /** When the last autosave was written (ms since the epoch), or null. */
  lastAutosaveAt: number | null;
  /** When the document was last saved, autosaved or made current (ms since the epoch). */
  lastActivityAt: number;
  /** A save runs (from its first question to its last step); the autosave waits meanwhile. */
  saveRunning: boolean;
  /** The pages of the opened project still loading after its first one, or null. */
  pagesLoading: PagesLoading | null;
  panelOpen: boolean;
  selectedRow: RowRef | null;
  cellEdit: CellEdit | null;
  /** The layer drawn on, per page id. */
  activeLayers: ReadonlyMap<string, string>;
  /** The slots holding ink or a cut, from the last ink pass. */
  usedSlots: readonly number[];
  /** Raised by every ink pass. */
  inkTick: number;
  /** Raised whenever the drawing target's canvas is set. */
  pageReadyTick: number;
  /** The stage's rotation in degrees. */
  stageRotation: number;
  /** The start-up sequence is over. */
  startupDone: boolean;
  /** Raised when something held outside the state changed that the views show (the recent list). */
  redrawTick: number;
}

/** A new untitled project: 30 fps, "16:9", one page. */
export function untitledProject(untitledName: string): Project {
  return createProject(untitledName, defaultFps, '16:9');
}

/** The document state for a project that becomes current: its session and its first page. */
export function editorStateFor(
  project: Project,
  session: EditSession,
  file: string | null = null,
): EditorState {
  return { project, session, currentPageId: project.sheet.pages[0].id, file };
}

/** The state with the project replaced; the same state when the project is the same. */
export function withProject<S extends EditorState>(state: S, project: Project): S {
  return state.project === project ? state : { ...state, project };
}

/** The page shown: the current page, or the first page when the current one is gone. */
export function shownPage(state: EditorState): Page {
  return currentPageOf(state.project, state.currentPageId);
}

/** The selected row when it lies on the page shown, else null. */
export function rowOnShownPage(state: EditorStoreState): number | null {
  const row = state.selectedRow;
  return row && row.pageId === shownPage(state).id ? row.row : null;
}

/** Whether two values have the same JSON text; edits use it to drop a change that alters nothing. */
export function sameJson(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Local time as hh:mm, both parts two digits. */
export function formatClockTime(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** The page with that id, or the first page when none has it. */
export function currentPageOf(project: Project, currentPageId: string): Page {
  const pages = project.sheet.pages;
  return pages.find((p) => p.id === currentPageId) ?? pages[0];
}

/** The layer drawn on for a page: its entry in `activeLayers` when that layer exists, else the first layer. */
export function activeLayerIdOf(page: Page, activeLayers: ReadonlyMap<string, string>): string {
  const chosen = activeLayers.get(page.id);
  return chosen !== undefined && page.layers.some((l) => l.id === chosen) ? chosen : page.layers[0].id;
}

/** The page and row of a slot, or null when the project has no page there. */
export function slotPosition(project: Project, slot: number): { pageId: string; row: number } | null {
  if (!Number.isInteger(slot) || slot < 0) return null;
  const page = project.sheet.pages[Math.floor(slot / rowsPerPage)];
  return page ? { pageId: page.id, row: slot % rowsPerPage } : null;
}

/** The busy overlay's text for a progress report from 0 to 1: the label, a space and whole percent. */
export function busyProgressLabel(label: string, progress: number): string {
  return `${label} ${Math.round(progress * 100)}%`;
}

/** The text of a failure as a message box shows it: an Error's message, anything else as text. */
export function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
