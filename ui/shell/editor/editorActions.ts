// Every action of the editor in one registry, the context the shell performs them with, and
// the menus drawn from them. Each area's actions come from its own folder; this file only
// gathers them and hands them what they reach.

import type { Action, ActionContext } from '../../editor/actions/action';
import { ActionRegistry } from '../../editor/actions/action';
import { editorActions } from '../../editor/actions/editorActions';
import { afterEffectsActions } from '../../aftereffects/actions';
import { dialogActions } from '../../dialogs/actions';
import { exportActions } from '../../export/actions';
import { logError } from '../../host/errorLog';
import { invoke } from '../../host/host';
import { showMessage } from '../../host/messageBoxes';
import { projectActions } from '../../projects/actions';
import { loadRecent } from '../../projects/recentProjects';
import { sheetActions } from '../../sheet/actions';
import { timelineActions } from '../../timeline/actions';
import { updateActions } from '../../update/actions';
import type { MenuDef } from '../MenuBar';
import { buildMenus } from './menus';
import { openRecentEntry, recentMenuLabels } from './recentMenu';
import { startNewProject, type EditorDialogs } from './useDialogs';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot } from './useEditorRoot';

/** Every area's actions. */
export const allActions: readonly (readonly Action[])[] = [
  editorActions,
  projectActions,
  sheetActions,
  timelineActions,
  exportActions,
  afterEffectsActions,
  dialogActions,
  updateActions,
];

/** The editor's registry. */
export const appActions = allActions.reduce((registry, list) => registry.add(list), new ActionRegistry());

/** What the shell wires outside the root's commands: jobs, updates and the hidden file choosers. */
export interface ShellOps {
  exports: ActionContext['exports'];
  afterEffects: ActionContext['afterEffects'];
  packageProject?(): void;
  checkUpdate?(): void;
  importAudio(): void;
  importRef(): void;
}

/** The context the editor's actions are performed with, for this render. */
export function actionContext(
  root: EditorRoot,
  commands: EditorCommands,
  dialogs: EditorDialogs,
  ops: ShellOps,
): ActionContext {
  const failed = (tag: string) => (error: unknown) => logError(tag, error);
  const { openProject: open, saveCurrentProject: save } = commands;
  return {
    editor: root.editor,
    native: root.native,
    t: root.t,
    api: root.api,
    history: (direction) => void commands.runHistory(direction),
    projectFile: {
      newProject: () => void startNewProject(root, dialogs, root.t),
      open: open && ((path) => open(path).catch(failed('open'))),
      save: save && ((saveAs) => save(saveAs).catch(failed('save'))),
      close: () => commands.closeProject().catch(failed('close project')),
      quit: () => commands.quitApp().catch(failed('quit')),
      package: ops.packageProject,
      importAudio: ops.importAudio,
      importRef: ops.importRef,
    },
    stage: () => root.stageRef.current,
    rows: {
      move: (from, to) => void commands.moveRow(from, to),
      insertEmpty: (slot, lastUsed) => void commands.insertEmptyRow(slot, lastUsed),
      removeEmpty: (slot, lastUsed) => void commands.removeEmptyRow(slot, lastUsed),
    },
    cutsFromMarkers: () => void commands.runCutsFromMarkers(),
    exports: ops.exports,
    afterEffects: ops.afterEffects,
    openDialog: (name) => {
      if (name === 'projectSettings') dialogs.setSettingsDialogMode('edit');
      else if (name === 'preferences') dialogs.setPrefsOpen(true);
      else if (name === 'shortcuts') dialogs.setShortcutsOpen(true);
      else dialogs.setTermsOpen(true);
    },
    checkUpdate: ops.checkUpdate,
  };
}

/** The four menus for this render. */
export function editorMenus(root: EditorRoot, commands: EditorCommands, ctx: ActionContext): MenuDef[] {
  const open = commands.openProject;
  const t = root.t;
  return buildMenus(t, appActions, ctx, {
    entries: recentMenuLabels(loadRecent()),
    open:
      open &&
      ((file) =>
        void openRecentEntry(
          {
            native: root.native,
            pathExists: async (path) => (await invoke('path_exists', { path })) === true,
            showMissing: (path) => showMessage(t('app.recentMissing', { path }), true),
            rerender: root.rerender,
            openProject: (path) => open(path),
          },
          file,
        ).catch((error: unknown) => logError('open', error))),
  });
}
