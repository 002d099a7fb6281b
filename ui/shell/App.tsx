// The root of the editor window "main": its state and session, the commands, what it installs
// at mount, the menus, and the shell it draws. Each concern lives in ui/shell/editor.

import { useRef } from 'react';
import type { EditorView } from '../editor/editorState';
import { useT } from '../i18n/useT';
import { ExportProgressDialog } from '../jobs/ExportProgressDialog';
import { useJobRunner } from '../jobs/useJobRunner';
import { MenuBar } from './MenuBar';
import { RenderFailureProbe } from './RenderFailureProbe';
import { actionContext, editorMenus } from './editor/editorActions';
import { useAnimaticExport } from './editor/AnimaticExport';
import { EditorDialogs } from './editor/EditorDialogs';
import { exportJobs } from './editor/exportJobs';
import { AudioChooser, RefImageChooser, readFileAsDataUrl } from './editor/HiddenChoosers';
import { MenuBarRight } from './editor/MenuBarRight';
import { Overlays } from './editor/Overlays';
import { packageProjectOp } from './editor/packageJob';
import { aeHandOffOps } from './editor/aeJobs';
import { SheetView } from './editor/SheetView';
import { ShotListView } from './editor/ShotListView';
import { TimelineView } from './editor/TimelineView';
import { useAppShell } from './editor/useAppShell';
import { useAutosave } from './editor/useAutosave';
import { useUpdates } from './editor/useUpdates';
import { useDialogs } from './editor/useDialogs';
import { useHubActions } from './editor/useHubActions';
import { useEditorCommands } from './editor/useEditorCommands';
import { useEditorRoot, useShellState } from './editor/useEditorRoot';
import { useTimelineRoot } from './editor/useTimelineRoot';
import './editor/editor.css';

/** The editor window's root component. */
export function App() {
  const t = useT();
  const root = useEditorRoot(t);
  const commands = useEditorCommands(root);
  const jobs = useJobRunner(root.refreshTarget);
  const dialogs = useDialogs();
  const updates = useUpdates(root, jobs, t);
  const animatic = useAnimaticExport(root, jobs, t);
  const refChooser = useRef<HTMLInputElement>(null);
  const audioChooser = useRef<HTMLInputElement>(null);
  const exports = exportJobs(root, jobs, t);
  const ctx = actionContext(root, commands, dialogs, {
    exports: {
      pdf: exports.exportPdfJob,
      selectedPng: exports.exportSelectedCutPngJob,
      allPngs: exports.exportAllCutPngsJob,
      mp4: animatic.openAnimaticDialog,
    },
    afterEffects: aeHandOffOps(root, commands, jobs, t),
    packageProject: packageProjectOp(root, commands, jobs, t),
    checkUpdate: updates.checkUpdate,
    importAudio: () => audioChooser.current?.click(),
    importRef: () => refChooser.current?.click(),
  });
  useAppShell(root, commands, ctx, dialogs, jobs.view !== null || animatic.open);
  useAutosave(root);
  const timeline = useTimelineRoot(root, commands);
  useHubActions(root, commands);
  const { editor } = root;
  // The menus are built from the whole state on every render.
  const state = useShellState(editor);
  const { project, view: editorView } = state;

  return (
    <div className="lt-app">
      <MenuBar
        menus={editorMenus(root, commands, ctx)}
        tabSwitcher={{
          current: editorView,
          options: [
            { id: 'sheet', label: t('menu.tabSheet') },
            { id: 'shotlist', label: t('menu.tabShotList') },
            { id: 'timeline', label: t('menu.tabTimeline') },
          ],
          onSelect: (id) => editor.set({ view: id as EditorView }),
        }}
        right={
          <MenuBarRight
            t={t}
            projectName={project.name}
            fps={project.fps}
            dirty={editor.isDirty(state)}
            autosaveError={state.autosaveError}
            lastAutosaveAt={state.lastAutosaveAt === null ? null : new Date(state.lastAutosaveAt)}
            editor={editor}
          />
        }
      />
      {editorView === 'sheet' && <SheetView root={root} commands={commands} actions={ctx} />}
      {editorView === 'shotlist' && (
        <ShotListView root={root} commands={commands} onExportPng={exports.exportCutPngJob} />
      )}
      {editorView === 'timeline' && <TimelineView root={root} commands={commands} timeline={timeline} />}
      <EditorDialogs root={root} dialogs={dialogs} t={t} />
      <RenderFailureProbe />
      <Overlays root={root} />
      {updates.notice}
      {animatic.element}
      {jobs.view && <ExportProgressDialog view={jobs.view} onCancel={jobs.cancel} onClose={jobs.close} />}
      <AudioChooser inputRef={audioChooser} onFiles={(files) => void commands.addAudioFiles(files)} />
      <RefImageChooser
        inputRef={refChooser}
        onImage={(file) => {
          const row = editor.getState().selectedRow;
          if (!row) return;
          readFileAsDataUrl(file).then(
            (dataUrl) => commands.setRefImage(row.pageId, row.row, dataUrl, file.name),
            () => undefined,
          );
        }}
      />
    </div>
  );
}
