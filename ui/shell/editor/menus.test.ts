import { describe, expect, test } from 'vitest';
import type { ActionContext } from '../../editor/actions/action';
import type { EditorStoreState } from '../../editor/editorState';
import { createProject, type Cut } from '../../model/records';
import type { MenuEntry } from '../MenuBar';
import { appActions } from './editorActions';
import { buildMenus, type RecentMenu } from './menus';
import { recentMenuLabels } from './recentMenu';

const t = (key: string) => key;
const none = () => {};

/** What the disabled states depend on. */
interface MenuState {
  native: boolean;
  hasFile: boolean;
  /** A row of the page shown is selected. */
  rowOnCurrentPage: boolean;
  /** The selected row holds a cut. */
  hasSelectedCut: boolean;
}
const hostState: MenuState = { native: true, hasFile: true, rowOnCurrentPage: true, hasSelectedCut: true };

/** An action context over a state like `state`, with every operation wired unless `off` names it. */
function context(state: MenuState, off: readonly string[] = []): ActionContext {
  const project = createProject('A', 24, '16:9');
  const pageId = project.sheet.pages[0].id;
  const cut = { id: 'k1', pageId, row: 0, status: 'TODO', origin: 'manual' } as Cut;
  const current = {
    project: { ...project, cuts: state.hasSelectedCut ? [cut] : [] },
    currentPageId: pageId,
    file: state.hasFile ? '/w/A/A.tspl' : null,
    selectedRow: state.rowOnCurrentPage ? { pageId, row: 0 } : null,
  } as EditorStoreState;
  const wired = <T>(name: string, op: T) => (off.includes(name) ? undefined : op);
  return {
    editor: { getState: () => current } as ActionContext['editor'],
    native: state.native,
    t,
    api: {} as ActionContext['api'],
    history: none,
    projectFile: {
      newProject: none,
      open: wired('open', async () => true),
      save: wired('save', async () => null),
      close: async () => undefined,
      quit: async () => undefined,
      package: wired('package', none),
      importAudio: wired('importAudio', none),
      importRef: wired('importRef', none),
    },
    stage: () => null,
    rows: { move: none, insertEmpty: none, removeEmpty: none },
    cutsFromMarkers: none,
    exports: { pdf: wired('exportPdf', none), selectedPng: none, allPngs: none, mp4: none },
    afterEffects: { send: none, cutlist: none },
    openDialog: none,
    checkUpdate: wired('checkUpdate', none),
  };
}

/** Every entry by label key, submenus included. */
function flatten(items: MenuEntry[], into = new Map<string, MenuEntry>()): Map<string, MenuEntry> {
  for (const item of items) {
    into.set(item.label, item);
    if (item.submenu) flatten(item.submenu, into);
  }
  return into;
}
const noRecent: RecentMenu = { entries: [] };
const entries = (state: MenuState, off: readonly string[] = [], recent = noRecent) =>
  flatten(buildMenus(t, appActions, context(state, off), recent).flatMap((menu) => menu.items));
const disabled = (state: MenuState, off: readonly string[] = []) =>
  [...entries(state, off)].filter(([, e]) => e.disabled).map(([label]) => label);

describe('the menus', () => {
  test('four menus in order, with shortcut hints and separators where drawn', () => {
    const menus = buildMenus(t, appActions, context(hostState), noRecent);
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
    ['everything wired, in the host', hostState, [], ['menu.recentEmpty']],
    [
      'in a browser: close, package, exit and the error log are off',
      { ...hostState, native: false },
      [],
      ['menu.recentEmpty', 'menu.close', 'menu.package', 'menu.quit', 'menu.errorLog'],
    ],
    [
      'no file, no row on this page, no selected cut',
      { ...hostState, hasFile: false, rowOnCurrentPage: false, hasSelectedCut: false },
      [],
      ['menu.recentEmpty', 'menu.showProjectFolder', 'menu.importRef', 'menu.selectedCut'],
    ],
    [
      'operations not wired in this build',
      hostState,
      ['save', 'exportPdf', 'checkUpdate'],
      ['menu.recentEmpty', 'menu.save', 'menu.saveAs', 'menu.exportPdf', 'menu.checkUpdate'],
    ],
  ] as const)('disabled entries: %s', (_name, state, off, expected) => {
    expect(disabled(state, off).sort()).toEqual([...expected].sort());
  });

  test('the recent submenu opens the chosen file', () => {
    const opened: string[] = [];
    const recent: RecentMenu = {
      entries: [{ file: '/a/A/A.tspl', label: 'A' }],
      open: (f) => opened.push(f),
    };
    entries(hostState, [], recent).get('A')?.onClick?.();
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
