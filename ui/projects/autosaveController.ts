// The editor's autosave: a 20-second check that writes the open project when the schedule
// allows, the forced run behind `__tsplAutosaveNow`, and the rescue run that the crash screen
// calls through `__tsplRescue`. It holds only what belongs to the autosave itself (whether one
// is pending, the signature of the last one written); everything else it reads from the
// editor at each call, so it always acts on the current project, session and preferences.

import type { Project } from '../model/records';
import { logError as defaultLogError } from '../host/errorLog';
import { isNativeHost, testHooksEnabled } from '../host/host';
import { showMessage as defaultShowMessage } from '../host/messageBoxes';
import { t as defaultT, type TextFunction } from '../i18n/language';
import type { AudioBytesSource } from './audioNames';
import {
  autosaveSignature,
  autosaveSkipReason,
  autosaveTimerMs,
  type AutosaveSkip,
} from './autosaveSchedule';
import { writeAutosave } from './autosaveWriter';
import type { Preferences } from './prefs';
import type { LayerSource } from './saveProject';

/** Runs an operation in the session's serial lane after everything queued before it. */
export type LaneRun = <T>(operation: () => Promise<T> | T) => Promise<T>;

/** What the autosave reads of the editor; every member must be current when asked. */
export interface AutosaveInputs {
  project: Project;
  /** The project's manifest path; null while never saved. */
  file: string | null;
  /** The session's page raster store. */
  store: LayerSource;
  /** The session's serial lane. */
  lane: LaneRun;
  /** The audio engine's loaded sound bytes by track id. */
  getBytes: AudioBytesSource;
  /** The session's undo manager version. */
  undoVersion: number;
  /** The current project's dirty signature; asked only once the cheap checks have passed. */
  dirtySignature(): string;
  documentDirty: boolean;
  saveRunning: boolean;
  rowPlanRunning: boolean;
  /** A pen stroke is being drawn. */
  stroking: boolean;
  preferences: Preferences;
  /** Last save, open, project switch or autosave attempt, in milliseconds. */
  lastSaveActivityAt: number;
  /** The autosave failure the badge shows, or null. */
  autosaveError: string | null;
}

/** What the autosave needs of the editor root and the page. */
export interface AutosaveDeps {
  getState(): AutosaveInputs;
  /** After a written autosave: lastSaveActivityAt and lastAutosaveAt := at, autosaveError := null. */
  onAutosaved(path: string, at: number): void;
  /** After a failed attempt: lastSaveActivityAt := at, autosaveError := text. */
  onAutosaveFailed(text: string, at: number): void;
  now?: () => number;
  native?: () => boolean;
  showMessage?: (message: string, error: boolean) => Promise<void>;
  logError?: (tag: string, error: unknown) => void;
  t?: TextFunction;
}

/** The autosave of one editor window. */
export interface AutosaveController {
  /** One check; the written autosave's path, or null when skipped or failed. Never fails. */
  runAutosave(force?: boolean): Promise<string | null>;
  /**
   * Keeps unsaved work after a crash: null only when nothing is unsaved, the path when it was
   * written; fails when the work could not be written.
   */
  rescue(): Promise<string | null>;
  /** Starts the 20-second check; a second start changes nothing. */
  start(): void;
  /** Stops the check; the window functions stay. */
  stop(): void;
  /** Sets `__tsplRescue` on the window object, and in a test build `__tsplAutosaveNow`. */
  installWindowFunctions(target?: AutosaveWindow, testHooks?: boolean): void;
}

/** The window functions the crash screen and tests call. */
export interface AutosaveWindow {
  __tsplAutosaveNow?: () => Promise<string | null>;
  __tsplRescue?: () => Promise<string | null>;
}

declare global {
  // A forced autosave, for the tests of a test build.
  var __tsplAutosaveNow: (() => Promise<string | null>) | undefined;
  // Installed by the editor root, never removed: the crash screen still calls it after the
  // editor's components have failed.
  var __tsplRescue: (() => Promise<string | null>) | undefined;
}

/** How long the rescue waits for a running save or autosave before it gives up (the crash screen's own limit). */
export const rescueWaitLimitMs = 60000;

// A save holds its flag while it picks its place, before it queues anything in the lane; the
// rescue then looks again after this pause instead of spinning.
const rescueRetryMs = 250;

type Outcome =
  | { kind: 'written'; path: string }
  | { kind: 'skipped'; reason: AutosaveSkip }
  | { kind: 'failed'; error: unknown };

/** The text a failure shows with: a host error as it stands, a page error as "Error: " and its message. */
export function autosaveFailureText(error: unknown): string {
  return error instanceof Error ? `Error: ${error.message}` : String(error);
}

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Creates the autosave for an editor root. */
export function createAutosave(deps: AutosaveDeps): AutosaveController {
  const now = deps.now ?? (() => Date.now());
  const native = deps.native ?? isNativeHost;
  const showMessage = deps.showMessage ?? defaultShowMessage;
  const logError = deps.logError ?? defaultLogError;
  const t = deps.t ?? defaultT;

  let pending: Promise<Outcome> | null = null;
  let lastSignature = '';
  let timer: ReturnType<typeof setInterval> | null = null;

  async function write(force: boolean, signature: string, lane: LaneRun): Promise<Outcome> {
    let path: string;
    try {
      // The document is taken as it stands when the lane reaches the autosave.
      path = await lane(() => {
        const state = deps.getState();
        return writeAutosave(
          state.file,
          state.project,
          state.store,
          state.preferences.autosaveKeep,
          state.getBytes,
        );
      });
    } catch (error) {
      logError('autosave failed', error);
      const wasShowing = deps.getState().autosaveError !== null;
      const text = autosaveFailureText(error);
      deps.onAutosaveFailed(text, now());
      // One box per streak of failures; forced runs report through their answer instead.
      if (!wasShowing && !force)
        void showMessage(t('app.autosaveFailed', { error: text }), true).catch(() => undefined);
      return { kind: 'failed', error };
    }
    lastSignature = signature;
    deps.onAutosaved(path, now());
    return { kind: 'written', path };
  }

  async function attempt(force: boolean): Promise<Outcome> {
    const state = deps.getState();
    const skip = autosaveSkipReason({
      force,
      native: native(),
      saveRunning: state.saveRunning,
      autosaveRunning: pending !== null,
      autosaveOn: state.preferences.autosave,
      documentDirty: state.documentDirty,
      now: now(),
      lastSaveActivityAt: state.lastSaveActivityAt,
      autosaveMin: state.preferences.autosaveMin,
      stroking: state.stroking,
      rowPlanRunning: state.rowPlanRunning,
    });
    if (skip) return { kind: 'skipped', reason: skip };
    const signature = autosaveSignature(state.undoVersion, state.dirtySignature(), state.file);
    if (!force && signature === lastSignature) return { kind: 'skipped', reason: 'unchanged' };
    const run = write(force, signature, state.lane);
    pending = run;
    try {
      return await run;
    } finally {
      pending = null;
    }
  }

  async function runAutosave(force = false): Promise<string | null> {
    try {
      const outcome = await attempt(force);
      return outcome.kind === 'written' ? outcome.path : null;
    } catch (error) {
      // Only the editor's own callbacks can get here; the timer must not turn them into
      // unhandled rejections.
      logError('autosave failed', error);
      return null;
    }
  }

  async function rescue(): Promise<string | null> {
    const deadline = now() + rescueWaitLimitMs;
    for (;;) {
      const state = deps.getState();
      if (!state.documentDirty) return null;
      const outcome = await attempt(true);
      if (outcome.kind === 'written') return outcome.path;
      if (outcome.kind === 'failed') throw outcome.error;
      if (outcome.reason !== 'busy')
        throw new Error('the unsaved work cannot be autosaved outside the desktop host');
      if (now() >= deadline) throw new Error('the unsaved work was not autosaved: a save kept running');
      // Wait for the running work, then decide again: a save may have left nothing unsaved.
      if (pending) await pending;
      await state.lane(() => undefined);
      if (deps.getState().saveRunning || pending) await delay(rescueRetryMs);
    }
  }

  return {
    runAutosave,
    rescue,
    start() {
      if (timer === null) timer = setInterval(() => void runAutosave(false), autosaveTimerMs);
    },
    stop() {
      if (timer !== null) clearInterval(timer);
      timer = null;
    },
    installWindowFunctions(target: AutosaveWindow = globalThis, testHooks = testHooksEnabled()) {
      // The forced run is for tests only; the rescue is the crash screen's.
      if (testHooks) target.__tsplAutosaveNow = () => runAutosave(true);
      target.__tsplRescue = () => rescue();
    },
  };
}
