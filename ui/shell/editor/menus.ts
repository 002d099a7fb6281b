// The editor's four menus, built from the action registry on every render so that labels follow
// the UI language and disabled states follow the document. An entry names its action by id;
// an action that is not enabled, or not in the registry, is shown disabled.

import type { ActionContext, ActionRegistry } from '../../editor/actions/action';
import type { MenuDef, MenuEntry } from '../MenuBar';
import { shortcutLabel } from '../../editor/shortcuts';

type Translate = (key: string) => string;

/** One entry of a menu plan: an action id, or a submenu with its own label key. */
type PlanEntry =
  | string
  | { action: string; separatorBefore?: boolean }
  | { label: string; separatorBefore?: boolean; items: readonly PlanEntry[] }
  | { recent: true };

/** The menus by label key, entry by entry. */
const menuPlan: readonly { label: string; items: readonly PlanEntry[] }[] = [
  {
    label: 'menu.file',
    items: [
      'file.new',
      'file.open',
      { recent: true },
      'file.close',
      'file.showProjectFolder',
      { action: 'file.save', separatorBefore: true },
      'file.saveAs',
      'file.package',
      { label: 'menu.import', separatorBefore: true, items: ['file.importAudio', 'file.importRef'] },
      {
        label: 'menu.export',
        items: [
          'export.pdf',
          { label: 'menu.exportPng', items: ['export.selectedPng', 'export.allPngs'] },
          'export.mp4',
          { action: 'aftereffects.send', separatorBefore: true },
          'aftereffects.cutlist',
        ],
      },
      { action: 'file.quit', separatorBefore: true },
    ],
  },
  {
    label: 'menu.project',
    items: ['project.settings', { action: 'project.cutsFromMarkers', separatorBefore: true }],
  },
  { label: 'menu.edit', items: ['edit.preferences'] },
  {
    label: 'menu.help',
    items: [
      'help.shortcuts',
      'help.terms',
      { action: 'help.checkUpdate', separatorBefore: true },
      'help.errorLog',
    ],
  },
];

/** The Open Recent entries with their labels, newest first, and what opens one. */
export interface RecentMenu {
  entries: readonly { file: string; label: string }[];
  open?(file: string): void;
}

function recentSubmenu(t: Translate, recent: RecentMenu): MenuEntry[] {
  if (recent.entries.length === 0) return [{ label: t('menu.recentEmpty'), disabled: true }];
  const open = recent.open;
  return recent.entries.map(({ file, label }) =>
    open ? { label, onClick: () => open(file) } : { label, disabled: true },
  );
}

/** The File, Project, Edit and Help menus. */
export function buildMenus(
  t: Translate,
  actions: ActionRegistry,
  ctx: ActionContext,
  recent: RecentMenu,
): MenuDef[] {
  const entry = (plan: PlanEntry): MenuEntry => {
    if (typeof plan === 'string') return entry({ action: plan });
    if ('recent' in plan) return { label: t('menu.recent'), submenu: recentSubmenu(t, recent) };
    if ('items' in plan) {
      const made: MenuEntry = { label: t(plan.label), submenu: plan.items.map(entry) };
      if (plan.separatorBefore) made.separatorBefore = true;
      return made;
    }
    const action = actions.get(plan.action);
    const made: MenuEntry = { label: t(action?.label ?? plan.action) };
    const hint = shortcutLabel(plan.action);
    if (hint) made.hint = hint;
    if (plan.separatorBefore) made.separatorBefore = true;
    if (action && actions.enabled(action.id, ctx)) made.onClick = () => action.perform(ctx, 0);
    else made.disabled = true;
    return made;
  };
  return menuPlan.map((menu) => ({ label: t(menu.label), items: menu.items.map(entry) }));
}
