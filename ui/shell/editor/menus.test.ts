import { describe, expect, test } from 'vitest';
import type { MenuEntry } from '../MenuBar';
import { buildMenus, type MenuOps, type MenuState } from './menus';
import { recentMenuLabels } from './recentMenu';

const t = (key: string) => key;
const every: Required<MenuOps> = {
  newProject() {},
  openProject() {},
  openRecent() {},
  closeProject() {},
  showProjectFolder() {},
  save() {},
  packageProject() {},
  importAudio() {},
  importRef() {},
  exportPdf() {},
  exportSelectedPng() {},
  exportAllPngs() {},
  exportMp4() {},
  sendToAe() {},
  exportCutlist() {},
  projectSettings() {},
  generateFromMarkers() {},
  preferences() {},
  shortcuts() {},
  terms() {},
  checkUpdate() {},
  revealErrorLog() {},
  quit() {},
};
const hostState: MenuState = {
  native: true,
  hasFile: true,
  rowOnCurrentPage: true,
  hasSelectedCut: true,
  recent: [],
};

/** Every entry by label key, submenus included. */
function flatten(items: MenuEntry[], into = new Map<string, MenuEntry>()): Map<string, MenuEntry> {
  for (const item of items) {
    into.set(item.label, item);
    if (item.submenu) flatten(item.submenu, into);
  }
  return into;
}
const entries = (state: MenuState, ops: MenuOps = every) =>
  flatten(buildMenus(t, state, ops).flatMap((menu) => menu.items));
const disabled = (state: MenuState, ops: MenuOps = every) =>
  [...entries(state, ops)].filter(([, e]) => e.disabled).map(([label]) => label);

describe('the menus', () => {
  test('four menus in order, with shortcut hints and separators where drawn', () => {
    const menus = buildMenus(t, hostState, every);
    expect(menus.map((m) => m.label)).toEqual(['menu.file', 'menu.project', 'menu.edit', 'menu.help']);
    const file = menus[0].items;
    expect(file.map((e) => e.label)).toEqual([
      'menu.newProject',
      'menu.open',
      'menu.recent',
      'menu.close',
      'menu.showProjectFolder',
      'menu.save',
      'menu.saveAs',
      'menu.package',
      'menu.import',
      'menu.export',
      'menu.quit',
    ]);
    expect(file.filter((e) => e.separatorBefore).map((e) => e.label)).toEqual([
      'menu.save',
      'menu.import',
      'menu.quit',
    ]);
    expect(file.find((e) => e.label === 'menu.saveAs')?.hint).toBe('Ctrl+Shift+S');
  });

  test.each([
    ['everything wired, in the host', hostState, every, ['menu.recentEmpty']],
    [
      'in a browser: close, package, exit and the error log are off',
      { ...hostState, native: false },
      every,
      ['menu.recentEmpty', 'menu.close', 'menu.package', 'menu.quit', 'menu.errorLog'],
    ],
    [
      'no file, no row on this page, no selected cut',
      { ...hostState, hasFile: false, rowOnCurrentPage: false, hasSelectedCut: false },
      every,
      ['menu.recentEmpty', 'menu.showProjectFolder', 'menu.importRef', 'menu.selectedCut'],
    ],
    [
      'operations not wired in this build',
      hostState,
      { ...every, save: undefined, exportPdf: undefined, checkUpdate: undefined },
      ['menu.recentEmpty', 'menu.save', 'menu.saveAs', 'menu.exportPdf', 'menu.checkUpdate'],
    ],
  ] as const)('disabled entries: %s', (_name, state, ops, expected) => {
    expect(disabled(state, ops).sort()).toEqual([...expected].sort());
  });

  test('the recent submenu opens the chosen file', () => {
    const opened: string[] = [];
    const state = { ...hostState, recent: [{ file: '/a/A/A.tspl', label: 'A' }] };
    entries(state, { ...every, openRecent: (f) => opened.push(f) })
      .get('A')
      ?.onClick?.();
    expect(opened).toEqual(['/a/A/A.tspl']);
  });
});

describe('recent project labels', () => {
  test('a name shown twice gets the folder that holds each project folder', () => {
    const list = [
      { file: 'C:\\Work\\Folder1\\Scene A\\Scene A.tspl', name: 'Scene A', openedAt: 3 },
      { file: '/home/u/Folder2/Scene A/Scene A.tspl', name: 'Scene A', openedAt: 2 },
      { file: '/home/u/Folder2/Scene B/Scene B.tspl', name: 'Scene B', openedAt: 1 },
      { file: 'Scene A.tspl', name: 'Scene A', openedAt: 0 },
    ];
    expect(recentMenuLabels(list).map((e) => e.label)).toEqual([
      'Scene A \u2014 Folder1',
      'Scene A \u2014 Folder2',
      'Scene B',
      'Scene A',
    ]);
  });

  test('only the ten newest are listed, and names beyond them do not count as repeats', () => {
    const list = Array.from({ length: 12 }, (_, i) => ({
      file: `/f${i}/P${i}/P${i}.tspl`,
      name: i === 11 ? 'P0' : `P${i}`,
      openedAt: 12 - i,
    }));
    const labels = recentMenuLabels(list);
    expect(labels).toHaveLength(10);
    expect(labels[0].label).toBe('P0');
  });
});
