// Asking the host whether a newer version exists, and installing it: the automatic check
// stays silent, the one from the Help menu answers either way. Installing waits for the
// running save and is refused while a job writes files.

import type { TextFunction } from '../i18n/language';
import { failureText } from '../projects/saveRoad';
import type { Invoke, UpdateInfo } from '../host/commands';

/** What a check needs of the editor and the host; tests pass their own. */
export interface UpdateCheckDeps {
  native: boolean;
  invoke: Invoke;
  showMessage(message: string, error?: boolean): Promise<void>;
  /** Shows the notice for an update (replacing one shown). */
  showNotice(info: UpdateInfo): void;
  t: TextFunction;
}

/** One check; `manual` for the menu's, which reports "no update" and failures. */
export async function checkForUpdate(manual: boolean, deps: UpdateCheckDeps): Promise<void> {
  if (!deps.native) return;
  let info: UpdateInfo | null;
  try {
    info = await deps.invoke('check_update');
  } catch (error) {
    if (manual) await deps.showMessage(failureText(error), true);
    return;
  }
  if (info) deps.showNotice(info);
  else if (manual) await deps.showMessage(deps.t('app.upToDate'));
}

/** What installing needs of the editor. */
export interface InstallDeps {
  invoke: Invoke;
  /** A job (an export, the hand-off, a package) is writing files. */
  jobRunning(): boolean;
  /** Runs `operation` in the editing session's serial lane, after a running save. */
  lane<T>(operation: () => Promise<T>): Promise<T>;
  t: TextFunction;
}

/** A refusal to install, shown as it stands. */
export class InstallRefused extends Error {}

/**
 * Installs the update; the program restarts when it succeeds. Fails with `InstallRefused` while
 * a job runs, else with the host's error text.
 */
export async function installUpdate(deps: InstallDeps): Promise<void> {
  if (deps.jobRunning()) throw new InstallRefused(deps.t('app.update.jobRunning'));
  await deps.lane(() => deps.invoke('install_update'));
}

/** The text of an installation's failure for the notice's message line. */
export function installFailureText(error: unknown): string {
  return error instanceof InstallRefused ? error.message : failureText(error);
}
