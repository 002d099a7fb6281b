// Which of the editor's own dialogs is open, the preferences in force, and what submitting
// each dialog does to the root: preferences are stored and take effect at once; project
// settings become one undoable change of the open project, or (outside the host) a new one.

import { useCallback, useState } from 'react';
import { createProject } from '../../model/records';
import { editedValues, settingsOf, withValues, type ProjectSettings } from '../../dialogs/projectSettings';
import { loadPreferences, savePreferences, type Preferences } from '../../projects/prefs';
import { logError } from '../../host/errorLog';
import { askConfirm } from '../../host/messageBoxes';
import type { EditorRoot, Translate } from './useEditorRoot';

/** The mode of the project settings dialog, or null while it is closed. */
export type SettingsDialogMode = 'new' | 'edit' | null;

/** The editor's dialogs and the preferences in force. */
export function useDialogs() {
  const [settingsDialogMode, setSettingsDialogMode] = useState<SettingsDialogMode>(null);
  const [termsOpen, setTermsOpen] = useState(false);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [prefsOpen, setPrefsOpen] = useState(false);
  const [prefs, setPrefs] = useState<Preferences>(() => loadPreferences());

  const submitPreferences = useCallback((next: Preferences) => {
    savePreferences(next);
    setPrefs(next);
    setPrefsOpen(false);
  }, []);

  return {
    settingsDialogMode,
    setSettingsDialogMode,
    termsOpen,
    setTermsOpen,
    shortcutsOpen,
    setShortcutsOpen,
    prefsOpen,
    setPrefsOpen,
    prefs,
    submitPreferences,
    /** A dialog of the editor is open: the editor's shortcuts stay off. */
    anyOpen: settingsDialogMode !== null || termsOpen || shortcutsOpen || prefsOpen,
  };
}

/** The editor's dialogs. */
export type EditorDialogs = ReturnType<typeof useDialogs>;

/** The dialog's starting values for its mode. */
export function initialSettings(root: EditorRoot, mode: 'new' | 'edit', t: Translate): ProjectSettings {
  const { project } = root.editor.getState();
  return settingsOf(project, mode === 'new' ? t('app.untitled') : project.name);
}

/**
 * New Project: the Hub in its menu mode inside the host; outside it, after asking when the open
 * project has changes, the project settings dialog for a new project.
 */
export async function startNewProject(root: EditorRoot, dialogs: EditorDialogs, t: Translate): Promise<void> {
  if (root.native) {
    root.editor.set({ hubMode: 'menu' });
    return;
  }
  if (root.editor.isDirty() && !(await askConfirm(t('app.confirmNew')))) return;
  dialogs.setSettingsDialogMode('new');
}

/** Makes a new unsaved project of the settings current (outside the host). */
export async function newProjectFromSettings(root: EditorRoot, settings: ProjectSettings): Promise<void> {
  const project = withValues(
    createProject(
      settings.name,
      settings.fps,
      settings.aspectRatio,
      root.editor.getState().project.resolutionK,
    ),
    editedValues(settings),
  );
  await root.editor
    .switchProject({ project, session: root.editor.newSession(project), file: null })
    .catch((error: unknown) => logError('new project', error));
}
