// The editor's four menus, built from the root's state on every render so that labels follow
// the UI language and disabled states follow the document. An entry whose operation is not
// wired into this build is shown disabled.

import type { MenuDef, MenuEntry } from '../MenuBar';
import { shortcutLabel } from '../../editor/shortcuts';

/** The operations the menus call; a missing one disables its entry. */
export interface MenuOps {
  newProject?(): void;
  openProject?(): void;
  openRecent?(file: string): void;
  closeProject?(): void;
  showProjectFolder?(): void;
  save?(saveAs: boolean): void;
  packageProject?(): void;
  importAudio?(): void;
  importRef?(): void;
  exportPdf?(): void;
  exportSelectedPng?(): void;
  exportAllPngs?(): void;
  exportMp4?(): void;
  sendToAe?(): void;
  exportCutlist?(): void;
  projectSettings?(): void;
  generateFromMarkers?(): void;
  preferences?(): void;
  shortcuts?(): void;
  terms?(): void;
  checkUpdate?(): void;
  revealErrorLog?(): void;
  quit?(): void;
}

/** What the disabled states depend on. */
export interface MenuState {
  /** The page runs inside the desktop host. */
  native: boolean;
  /** The project has a manifest on disk. */
  hasFile: boolean;
  /** The selected row lies on the current page. */
  rowOnCurrentPage: boolean;
  /** A cut is selected. */
  hasSelectedCut: boolean;
  /** The Open Recent entries with their labels, newest first. */
  recent: readonly { file: string; label: string }[];
}

type Translate = (key: string) => string;

interface EntryPlan {
  key: string;
  run?: () => void;
  hint?: string;
  /** Disabled for a reason of state, besides a missing operation. */
  off?: boolean;
  separatorBefore?: boolean;
  submenu?: MenuEntry[];
}

function entry(t: Translate, plan: EntryPlan): MenuEntry {
  const made: MenuEntry = { label: t(plan.key) };
  if (plan.hint) made.hint = shortcutLabel(plan.hint);
  if (plan.separatorBefore) made.separatorBefore = true;
  if (plan.submenu) {
    made.submenu = plan.submenu;
    if (plan.off) made.disabled = true;
    return made;
  }
  if (plan.run) made.onClick = plan.run;
  if (plan.off || !plan.run) made.disabled = true;
  return made;
}

function recentSubmenu(t: Translate, state: MenuState, ops: MenuOps): MenuEntry[] {
  if (state.recent.length === 0) return [{ label: t('menu.recentEmpty'), disabled: true }];
  const open = ops.openRecent;
  return state.recent.map(({ file, label }) =>
    open ? { label, onClick: () => open(file) } : { label, disabled: true },
  );
}

/** The File, Project, Edit and Help menus. */
export function buildMenus(t: Translate, state: MenuState, ops: MenuOps): MenuDef[] {
  const e = (plan: EntryPlan) => entry(t, plan);
  const hostOnly = !state.native;
  const save = ops.save;
  const file: MenuEntry[] = [
    e({ key: 'menu.newProject', hint: 'file.new', run: ops.newProject }),
    e({ key: 'menu.open', hint: 'file.open', run: ops.openProject }),
    e({ key: 'menu.recent', submenu: recentSubmenu(t, state, ops) }),
    e({ key: 'menu.close', hint: 'file.close', run: ops.closeProject, off: hostOnly }),
    e({ key: 'menu.showProjectFolder', run: ops.showProjectFolder, off: !state.hasFile }),
    e({ key: 'menu.save', hint: 'file.save', run: save && (() => save(false)), separatorBefore: true }),
    e({ key: 'menu.saveAs', hint: 'file.saveAs', run: save && (() => save(true)) }),
    e({ key: 'menu.package', run: ops.packageProject, off: hostOnly }),
    e({
      key: 'menu.import',
      separatorBefore: true,
      submenu: [
        e({ key: 'menu.importAudio', run: ops.importAudio }),
        e({ key: 'menu.importRef', run: ops.importRef, off: !state.rowOnCurrentPage }),
      ],
    }),
    e({
      key: 'menu.export',
      submenu: [
        e({ key: 'menu.exportPdf', run: ops.exportPdf }),
        e({
          key: 'menu.exportPng',
          submenu: [
            e({ key: 'menu.selectedCut', run: ops.exportSelectedPng, off: !state.hasSelectedCut }),
            e({ key: 'menu.allCuts', run: ops.exportAllPngs }),
          ],
        }),
        e({ key: 'menu.exportMp4', run: ops.exportMp4 }),
        e({ key: 'menu.sendToAE', run: ops.sendToAe, separatorBefore: true }),
        e({ key: 'menu.exportCutlist', run: ops.exportCutlist }),
      ],
    }),
    e({ key: 'menu.quit', hint: 'file.quit', run: ops.quit, off: hostOnly, separatorBefore: true }),
  ];
  return [
    { label: t('menu.file'), items: file },
    {
      label: t('menu.project'),
      items: [
        e({ key: 'menu.projectSettings', run: ops.projectSettings }),
        e({ key: 'menu.generateFromMarkers', run: ops.generateFromMarkers, separatorBefore: true }),
      ],
    },
    { label: t('menu.edit'), items: [e({ key: 'menu.preferences', run: ops.preferences })] },
    {
      label: t('menu.help'),
      items: [
        e({ key: 'menu.shortcuts', hint: 'help.shortcuts', run: ops.shortcuts }),
        e({ key: 'menu.terms', run: ops.terms }),
        e({ key: 'menu.checkUpdate', run: ops.checkUpdate, separatorBefore: true }),
        e({ key: 'menu.errorLog', run: ops.revealErrorLog, off: hostOnly }),
      ],
    },
  ];
}
