// File > Package Project…: saves the project when needed, asks where the zip goes and runs
// the job that has the host pack the project folder into it.

import type { JobContext } from '../jobs/jobRunner';
import type { TextFunction } from '../i18n/language';
import { dirName, splitPath } from './paths';
import type { Invoke } from '../host/commands';

/** What packaging needs of the editor and the host; tests pass their own. */
export interface PackageDeps {
  /** The current project file, or null for a project never saved. */
  file(): string | null;
  dirty(): boolean;
  /** Saves the project (asking for a place when it has none); answers its file or null. */
  saveCurrentProject(saveAs: boolean): Promise<string | null>;
  askConfirm(message: string): Promise<boolean>;
  invoke: Invoke;
  /** Runs the job "package" with the given title through the job runner. */
  runJob(title: string, job: (ctx: JobContext) => Promise<boolean>): Promise<unknown>;
  t: TextFunction;
}

/** The size of a package for its log line: "5.2 MB", or whole kilobytes below one megabyte. */
export function packageSizeText(bytes: number): string {
  const megabytes = bytes / 1048576;
  if (megabytes >= 1) return `${megabytes.toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

/** The project file to pack, saved first when it has changes; null when there is none. */
async function savedProjectFile(deps: PackageDeps): Promise<string | null> {
  const file = deps.file();
  if (file !== null) return deps.dirty() ? deps.saveCurrentProject(false) : file;
  if (!(await deps.askConfirm(deps.t('app.confirmSaveBeforePackage')))) return null;
  return deps.saveCurrentProject(false);
}

/** Packs the current project into a zip the user chooses, as a job. */
export async function packageCurrentProject(deps: PackageDeps): Promise<void> {
  const { t } = deps;
  const file = await savedProjectFile(deps);
  if (!file) return;
  const defaultName = `${splitPath(dirName(file)).name}.zip`;
  const out = await deps.invoke('pick_package_path', { projectFile: file, defaultName }).catch(() => null); // a picker that fails counts as a cancel
  if (!out) return;
  await deps.runJob(t('app.job.package'), async (job) => {
    job.progress(t('app.packaging'), null);
    job.log(t('app.packageContents'));
    const packed = await deps.invoke('package_project', { file, out });
    job.log(t('app.packaged', { files: packed.files, size: packageSizeText(packed.bytes) }));
    job.output(out);
    return true;
  });
}
