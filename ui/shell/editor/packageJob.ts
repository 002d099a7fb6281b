// The File menu's Package Project… bound to the editor root, its commands and the job runner.

import type { JobRunnerHandle } from '../../jobs/useJobRunner';
import { projectJobInfo } from '../../jobs/projectJobInfo';
import { packageCurrentProject } from '../../projects/packageProject';
import { logError } from '../../host/errorLog';
import { invoke } from '../../host/host';
import { askConfirm } from '../../host/messageBoxes';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot, Translate } from './useEditorRoot';

/** Package Project…, or nothing where it cannot run (outside the host, or no save). */
export function packageProjectOp(
  root: EditorRoot,
  commands: EditorCommands,
  jobs: Pick<JobRunnerHandle, 'run'>,
  t: Translate,
): (() => void) | undefined {
  const save = commands.saveCurrentProject;
  if (!root.native || !save) return undefined;
  const { editor } = root;
  return () =>
    void packageCurrentProject({
      file: () => editor.getState().file,
      dirty: () => editor.isDirty(),
      saveCurrentProject: save,
      askConfirm,
      invoke,
      runJob: (title, job) => jobs.run(title, 'package', projectJobInfo(editor.getState().project, t), job),
      t,
    }).catch((error: unknown) => logError('package', error));
}
