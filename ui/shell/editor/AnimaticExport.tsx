// Export > MP4…: the animatic export dialog over the current project, and the export it
// starts as a job of the window's job runner.

import { useShellState } from './useEditorRoot';
import { useState, type ReactNode } from 'react';
import type { JobRunner } from '../../jobs/jobRunner';
import { AnimaticExportDialog } from '../../export/AnimaticExportDialog';
import { startAnimaticExport } from '../../export/animaticExport';
import { dirName, joinPath } from '../../projects/paths';
import { pictureSize } from '../../timeline/videoProject';
import { logError } from '../../host/errorLog';
import { invoke } from '../../host/host';
import { askConfirm, showMessage } from '../../host/messageBoxes';
import type { EditorRoot, Translate } from './useEditorRoot';

/** The dialog's state and the menu's action. */
export interface AnimaticExport {
  /** The dialog is shown (the editor's shortcuts are off meanwhile). */
  open: boolean;
  /** Shows the dialog, or says there is nothing to export. */
  openAnimaticDialog(): void;
  /** The dialog to draw, or null. */
  element: ReactNode;
}

/** The animatic export of the editor root. */
export function useAnimaticExport(
  root: EditorRoot,
  jobs: Pick<JobRunner, 'run'>,
  t: Translate,
): AnimaticExport {
  const [open, setOpen] = useState(false);
  const state = useShellState(root.editor);
  const { project } = state;
  // The cuts as the ink stands, so a row drawn on a moment ago is exported as a cut.
  const current = () => root.settledState();

  const openAnimaticDialog = () => {
    if (current().project.cuts.length === 0) {
      void showMessage(t('app.noCutsToExport'));
      return;
    }
    setOpen(true);
  };

  const element = open ? (
    <AnimaticExportDialog
      projectName={project.name}
      defaultDir={state.file ? joinPath(dirName(state.file), 'Exports') : null}
      baseSize={pictureSize(project)}
      projectFps={project.fps}
      audioTrackCount={state.session.audio.getTracks().filter((track) => !track.muted).length}
      inOut={project.inOut}
      onClose={() => setOpen(false)}
      onStart={(settings) =>
        void startAnimaticExport(settings, {
          native: root.native,
          pathExists: async (path) => (await invoke('path_exists', { path })) === true,
          askConfirm,
          closeDialog: () => setOpen(false),
          audio: current().session.audio,
          current: () => ({ project: current().project, store: current().session.store }),
          run: jobs.run,
          t,
        }).catch((error: unknown) => logError('animatic export', error))
      }
    />
  ) : null;

  return { open, openAnimaticDialog, element };
}
