// The File > Export menu's two After Effects entries bound to the editor root, its commands
// and the job runner.

import {
  exportCurrentProjectForAe,
  sendCurrentProjectToAe,
  type HandOffActionDeps,
} from '../../aftereffects/handOffActions';
import { renderCutPicture } from '../../export/cutPictures';
import { projectJobInfo } from '../../jobs/projectJobInfo';
import type { JobRunnerHandle } from '../../jobs/useJobRunner';
import type { PageRasterStore } from '../../model/rasterStore';
import { loadPreferences } from '../../projects/prefs';
import { logError } from '../../host/errorLog';
import { askConfirm, showMessage } from '../../host/messageBoxes';
import type { ActionContext } from '../../editor/actions/action';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot, Translate } from './useEditorRoot';

/** Send to After Effects… and Export for After Effects…, or neither outside the host. */
export function aeHandOffOps(
  root: EditorRoot,
  commands: EditorCommands,
  jobs: Pick<JobRunnerHandle, 'run'>,
  t: Translate,
): ActionContext['afterEffects'] {
  const save = commands.saveCurrentProject;
  if (!root.native || !save) return {};
  const state = () => root.editor.getState();
  const deps: HandOffActionDeps<PageRasterStore> = {
    // The cuts as the ink stands, so a row drawn on a moment ago is handed over as a cut.
    project: () => root.settledState().project,
    file: () => state().file,
    store: () => state().session.store,
    getBytes: (trackId) => state().session.audio.getBytes(trackId),
    render: (store, project, cut) => renderCutPicture(store, project, cut),
    saveCurrentProject: save,
    askConfirm,
    showMessage: (message) => showMessage(message),
    aeYear: () => loadPreferences().aeYear,
    runJob: (title, kind, job) => jobs.run(title, kind, projectJobInfo(deps.project(), t), job),
    t,
  };
  return {
    send: () =>
      void sendCurrentProjectToAe(deps).catch((error: unknown) => logError('send to After Effects', error)),
    cutlist: () => exportCurrentProjectForAe(deps),
  };
}
