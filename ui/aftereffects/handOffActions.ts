// The File > Export menu's two After Effects entries: "Send to After Effects…" (saves a
// never-saved project first, writes into the project's "AfterEffects" folder and starts After
// Effects) and "Export for After Effects (Import Manually)…" (writes only). Both run as jobs.

import type { TextFunction } from '../i18n/language';
import type { JobContext, JobKind } from '../jobs/jobRunner';
import type { Project } from '../model/records';
import type { AudioBytesSource } from '../projects/audioNames';
import { dirName, joinPath } from '../projects/paths';
import { exportForAe, sendToAe, type CutPictureRenderer } from './handOff';

/** The hand-off folder of a saved project: "AfterEffects" beside its manifest. */
export function aeHandOffDir(projectFile: string): string {
  return joinPath(dirName(projectFile), 'AfterEffects');
}

/** What the two actions need of the editor, the host and the job runner; tests pass their own. */
export interface HandOffActionDeps<Store> {
  project(): Project;
  /** The current project file, or null for a project never saved. */
  file(): string | null;
  store(): Store;
  getBytes: AudioBytesSource;
  render: CutPictureRenderer<Store>;
  /** Saves the project (asking for a place when it has none); answers its file or null. */
  saveCurrentProject(saveAs: boolean): Promise<string | null>;
  askConfirm(message: string): Promise<boolean>;
  showMessage(message: string): Promise<void>;
  /** The preferred After Effects year, 0 for the newest. */
  aeYear(): number;
  runJob(title: string, kind: JobKind, job: (ctx: JobContext) => Promise<boolean>): void;
  t: TextFunction;
}

/** Export for After Effects: into the project's hand-off folder, or a folder the user picks. */
export function exportCurrentProjectForAe<Store>(deps: HandOffActionDeps<Store>): void {
  const file = deps.file();
  deps.runJob(deps.t('app.job.aeExport'), 'ae-cutlist', (job) =>
    exportForAe(deps.project(), deps.store(), deps.getBytes, file && aeHandOffDir(file), job, deps.render),
  );
}

/** Send to After Effects: needs cuts and a saved project (unsaved changes are sent as they are). */
export async function sendCurrentProjectToAe<Store>(deps: HandOffActionDeps<Store>): Promise<void> {
  const { t } = deps;
  if (deps.project().cuts.length === 0) {
    await deps.showMessage(t('app.noCutsToSend'));
    return;
  }
  let file = deps.file();
  if (file === null) {
    if (!(await deps.askConfirm(t('app.confirmSaveBeforeAE')))) return;
    file = await deps.saveCurrentProject(false);
    if (!file) return;
  }
  const folder = aeHandOffDir(file);
  deps.runJob(t('app.job.aeSend'), 'ae-send', (job) =>
    sendToAe(deps.project(), deps.store(), deps.getBytes, folder, job, deps.aeYear(), deps.render),
  );
}
