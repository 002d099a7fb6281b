// When an autosave may run. The checks are ordered cheapest first, so the 20-second timer
// costs a few comparisons until the project has something worth writing.

/** Period of the autosave check, in milliseconds. */
export const autosaveTimerMs = 20000;

/** Why a check writes nothing. */
export type AutosaveSkip =
  /** The page runs outside the desktop host. */
  | 'notNative'
  /** A save is running or an autosave is pending. */
  | 'busy'
  /** Autosave is off in the preferences. */
  | 'off'
  /** The document has no unsaved changes. */
  | 'clean'
  /** The interval since the last save, open or autosave attempt has not passed. */
  | 'tooSoon'
  /** A stroke is being drawn or rows are being moved. */
  | 'editing'
  /** Nothing changed since the last successful autosave. */
  | 'unchanged';

/** What one check reads. */
export interface AutosaveCheck {
  force: boolean;
  native: boolean;
  saveRunning: boolean;
  autosaveRunning: boolean;
  autosaveOn: boolean;
  documentDirty: boolean;
  /** Current time and the last save, open, switch or autosave attempt, in milliseconds. */
  now: number;
  lastSaveActivityAt: number;
  /** The interval preference, in minutes. */
  autosaveMin: number;
  stroking: boolean;
  rowPlanRunning: boolean;
}

/**
 * The first reason not to write, or null. A forced run passes everything but the host and a
 * running save or autosave, which would otherwise share the host's one autosave slot.
 */
export function autosaveSkipReason(check: AutosaveCheck): Exclude<AutosaveSkip, 'unchanged'> | null {
  if (!check.native) return 'notNative';
  if (check.saveRunning || check.autosaveRunning) return 'busy';
  if (check.force) return null;
  if (!check.autosaveOn) return 'off';
  if (!check.documentDirty) return 'clean';
  if (check.now - check.lastSaveActivityAt < check.autosaveMin * 60000) return 'tooSoon';
  if (check.stroking || check.rowPlanRunning) return 'editing';
  return null;
}

/**
 * The signature of a state: undo version, the document's dirty signature and the file ("null"
 * when never saved). Equal signatures mean nothing changed since.
 */
export function autosaveSignature(undoVersion: number, dirtySignature: string, file: string | null): string {
  return `${undoVersion}|${dirtySignature}|${file ?? 'null'}`;
}
