// The seam between the editor root and the project roads that arrive with later work:
// saving, opening, the Hub window and storing imported pictures. The root calls
// whatever is provided here; an operation not provided leaves its menu entry disabled.

import type { Project } from '../model/records';
import type { SavePoint } from '../model/undo';
import type { AudioTrack } from '../model/timelineRecords';
import type { EditorState, PagesLoading } from './editorState';
import type { EditSession } from './session';

/** A project about to become current, with the session made for it. */
export interface ProjectSwitch {
  project: Project;
  session: EditSession;
  /** The manifest path, or null for a project without one. */
  file: string | null;
  /** The project came from an autosave, a ".prev" copy or a conversion. */
  loadedUnsaved?: boolean;
  /** The switch opens a project (clears the autosave failure). */
  opened?: boolean;
}

/** What a finished save changes in the root. */
export interface SaveOutcome {
  file: string;
  /** The project as the save wrote it. */
  snapshot: Project;
  savePoint: SavePoint;
  /** The tracks with the sound paths the save gave them, written back into the current project. */
  audioTracks?: readonly AudioTrack[];
}

/** The root as the project roads see it. */
export interface EditorRootApi {
  /** The latest state, also between renders. */
  state(): EditorState;
  /** A new session for a project about to become current. */
  newSession(project: Project): EditSession;
  documentDirty(): boolean;
  /** Waits for the current session's lane, then makes the project current. */
  switchProject(next: ProjectSwitch): Promise<void>;
  /**
   * Applies a save's closing steps when the saving session is still current; false (and
   * nothing changed) after a switch, so a new project never takes the old one's file.
   */
  completeSave(session: EditSession, outcome: SaveOutcome): boolean;
  /** Brings the session's ink pass up to date now, so the cuts follow every stroke made so far. */
  settleInk(session: EditSession): void;
  /** Whether a save is running (from its first question to its last step); the autosave waits meanwhile. */
  saveRunning(): boolean;
  setSaveRunning(running: boolean): void;
  /** Draws the menus again (the recent list changed). */
  rerender(): void;
  /** Shows the busy overlay with a label (which blocks the editor's pointer input), or hides it with null. */
  showBusy(label: string | null): void;
  /** Shows how far the session's pages have loaded, or hides it with null; ignored once another session is current. */
  showLoading(session: EditSession, loading: PagesLoading | null): void;
  t(key: string, values?: Record<string, unknown>): string;
}

/** The Hub window as the root drives it. */
export interface HubWindowService {
  open(mode: string, onClosed: () => void): void;
  close(): void;
}

/** Project roads provided by later work; each is optional. */
export interface EditorServices {
  /**
   * Saves the current project in the session's lane and ends with `completeSave`; answers the
   * file or null. The recent list and the clean-up of untitled autosaves are the road's own.
   */
  saveCurrentProject?(root: EditorRootApi, saveAs: boolean): Promise<string | null>;
  /**
   * Opens a project (the path, or one the user picks) and makes it current through
   * `switchProject`; true when it did. The root has already asked about unsaved changes.
   */
  openProject?(root: EditorRootApi, path: string | null): Promise<boolean>;
  hub?: HubWindowService;
  /** Learns the root once it is mounted. */
  attach?(root: EditorRootApi): void;
  /** Stores a reference image in the project folder at once. */
  importRefImage?(dir: string, dataUrl: string, refName: string, cutId: string): Promise<unknown>;
  /** Stores a sound file in the project folder at once; answers the stored path. */
  importAudioFile?(
    dir: string,
    fileName: string,
    bytes: Uint8Array,
    taken: readonly string[],
    trackId: string,
  ): Promise<string>;
}

let provided: EditorServices = {};

/** Adds or replaces project roads; the root reads them on its next render. */
export function provideEditorServices(services: EditorServices): void {
  provided = { ...provided, ...services };
}

/** The project roads provided so far. */
export function editorServices(): EditorServices {
  return provided;
}
