// The editor's menus for the current state: which entries are enabled and which command each
// calls. Entries of work not in this build stay disabled (their operation is absent).

import { shownPage } from '../../editor/editorState';
import { findCutAt } from '../../model/records';
import { loadRecent } from '../../projects/recentProjects';
import { logError, revealErrorLog } from '../../host/errorLog';
import type { MenuDef } from '../MenuBar';
import { buildMenus, type MenuOps } from './menus';
import { invoke } from '../../host/host';
import { showMessage } from '../../host/messageBoxes';
import { openRecentEntry, recentMenuLabels } from './recentMenu';
import { startNewProject, type EditorDialogs } from './useDialogs';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot, Translate } from './useEditorRoot';

/** The four menus for this render. */
export function editorMenus(
  root: EditorRoot,
  commands: EditorCommands,
  t: Translate,
  chooseRefImage: () => void,
  chooseAudio?: () => void,
  dialogs?: EditorDialogs,
  /** Operations wired outside the root\'s commands (jobs, updates); they win over the rest. */
  moreOps: MenuOps = {},
): MenuDef[] {
  const state = root.editor.getState();
  const { project, selectedRow } = state;
  const page = shownPage(state);
  const open = commands.openProject;
  const save = commands.saveCurrentProject;
  const failed = (tag: string) => (error: unknown) => logError(tag, error);
  return buildMenus(
    t,
    {
      native: root.native,
      hasFile: state.file !== null,
      rowOnCurrentPage: selectedRow !== null && selectedRow.pageId === page.id,
      hasSelectedCut:
        selectedRow !== null && findCutAt(project, selectedRow.pageId, selectedRow.row) !== null,
      recent: recentMenuLabels(loadRecent()),
    },
    {
      openProject: open && (() => open(null).catch(failed('open'))),
      openRecent:
        open &&
        ((file: string) =>
          openRecentEntry(
            {
              native: root.native,
              pathExists: async (path) => (await invoke('path_exists', { path })) === true,
              showMissing: (path) => showMessage(t('app.recentMissing', { path }), true),
              rerender: root.rerender,
              openProject: (path) => open(path),
            },
            file,
          ).catch(failed('open'))),
      closeProject: () => commands.closeProject().catch(failed('close project')),
      showProjectFolder: commands.showProjectFolder,
      save: save && ((saveAs: boolean) => save(saveAs).catch(failed('save'))),
      importAudio: chooseAudio,
      importRef: chooseRefImage,
      generateFromMarkers: () => void commands.runCutsFromMarkers(),
      newProject: dialogs && (() => void startNewProject(root, dialogs, t)),
      projectSettings: dialogs && (() => dialogs.setSettingsDialogMode('edit')),
      preferences: dialogs && (() => dialogs.setPrefsOpen(true)),
      shortcuts: dialogs && (() => dialogs.setShortcutsOpen(true)),
      terms: dialogs && (() => dialogs.setTermsOpen(true)),
      revealErrorLog: () => revealErrorLog().catch(() => undefined),
      quit: () => commands.quitApp().catch(failed('quit')),
      ...moreOps,
    },
  );
}
