// The editor's own dialogs, drawn over the body when their state says so.

import { PreferencesDialog } from '../../dialogs/PreferencesDialog';
import { ProjectSettingsDialog } from '../../dialogs/ProjectSettingsDialog';
import { ShortcutsDialog } from '../../dialogs/ShortcutsDialog';
import { TermsDialog } from '../../dialogs/TermsDialog';
import { applyProjectSettings } from '../../dialogs/projectSettings';
import { initialSettings, newProjectFromSettings, type EditorDialogs as Dialogs } from './useDialogs';
import type { EditorRoot, Translate } from './useEditorRoot';

/** The project settings, terms, shortcut-list and preferences dialogs. */
export function EditorDialogs({ root, dialogs, t }: { root: EditorRoot; dialogs: Dialogs; t: Translate }) {
  const mode = dialogs.settingsDialogMode;
  const closeSettings = () => dialogs.setSettingsDialogMode(null);
  return (
    <>
      {mode !== null && (
        <ProjectSettingsDialog
          key={mode}
          mode={mode}
          initial={initialSettings(root, mode, t)}
          onSubmit={(settings) => {
            closeSettings();
            if (mode === 'edit') applyProjectSettings(root.editor, settings);
            else void newProjectFromSettings(root, settings);
          }}
          onClose={closeSettings}
        />
      )}
      {dialogs.termsOpen && <TermsDialog onClose={() => dialogs.setTermsOpen(false)} />}
      {dialogs.shortcutsOpen && <ShortcutsDialog onClose={() => dialogs.setShortcutsOpen(false)} />}
      {dialogs.prefsOpen && (
        <PreferencesDialog
          initial={dialogs.prefs}
          onSubmit={dialogs.submitPreferences}
          onClose={() => dialogs.setPrefsOpen(false)}
        />
      )}
    </>
  );
}
