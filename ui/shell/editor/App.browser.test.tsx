import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { userEvent } from 'vitest/browser';
import { setLanguage } from '../../i18n/language';
import { App } from '../App';
import { installFakeBridge, type FakeBridge, type RecordedCall } from '../../testing/fakeBridge';
import { installFakeHost } from '../../testing/fakeHost';
import { defaultPreferences, loadPreferences, savePreferences } from '../../projects/prefs';
import { provideEditorServices, type EditorRootApi } from '../../editor/editorServices';
import type { EditorStoreState } from '../../editor/editorState';
import { context2d } from '../../model/canvas';
import { jp5Geometry, toPixelRect } from '../../model/geometry';

const settle = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(check: () => boolean, what: string, ms = 3000) {
  for (let tries = 0; tries < ms / 10 && !check(); tries += 1) await settle(10);
  if (!check()) throw new Error(`timed out waiting for ${what}`);
}

/** A promise the test settles by hand. */
function gate() {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

let bridge: FakeBridge;
let answers: Record<string, (call: RecordedCall) => unknown>;
const commands = () => bridge.calls.map((c) => c.command).filter((c) => !c.startsWith('plugin:event'));
const callsOf = (name: string) => bridge.calls.filter((c) => c.command === name);

function press(key: string, code: string, mods: Partial<KeyboardEventInit> = {}) {
  window.dispatchEvent(new KeyboardEvent('keydown', { key, code, bubbles: true, cancelable: true, ...mods }));
}

async function menuEntry(menu: string, label: string): Promise<HTMLButtonElement> {
  const opener = [...document.querySelectorAll<HTMLButtonElement>('.mb-label')].find(
    (b) => b.textContent === menu,
  );
  if (!opener) throw new Error(`no menu ${menu}`);
  if (!opener.classList.contains('open')) opener.click();
  const find = () =>
    [...document.querySelectorAll<HTMLButtonElement>('.mb-entry')].find(
      (b) => b.querySelector('span')?.textContent === label,
    );
  await waitFor(() => find() !== undefined, `the entry ${label}`);
  return find()!;
}

function closeMenus() {
  document.body.click();
}

/** Taps the action cell of a middle row of the fitted first page: selects that row and opens its cell editor. */
async function tapActionCell() {
  const stage = document.querySelector<HTMLElement>('.lt-stagecol > div')!;
  await waitFor(() => stage.clientHeight > 100, 'the stage');
  // The fitted page's action column, from the sheet's proportions.
  const viewW = stage.clientWidth - 14;
  const viewH = stage.clientHeight - 22;
  const scale = Math.min(viewW / 4762, viewH / 6735) * 0.94;
  const actionX = viewW / 2 + (398 / 595.28 - 0.5) * 4762 * scale;
  await userEvent.click(stage, { position: { x: actionX, y: viewH / 2 } });
  await waitFor(() => document.querySelector('.lt-stagecol textarea') !== null, 'the cell editor');
}

/** Adds a page through the page strip, the simplest edit with an undo entry. */
async function makeDirty() {
  const tab = [...document.querySelectorAll<HTMLElement>('button, [role="tab"]')].find(
    (b) => b.textContent === 'Pages',
  );
  tab?.click();
  await waitFor(() => document.querySelector('[aria-label="Add page"]') !== null, 'the add-page button');
  document.querySelector<HTMLButtonElement>('[aria-label="Add page"]')!.click();
  await waitFor(() => document.querySelector('.lt-dirty') !== null, 'the dirty dot');
}

beforeEach(async () => {
  await setLanguage('en', false);
  answers = {};
  bridge = installFakeBridge((call) => (answers[call.command] ? answers[call.command](call) : null));
});

afterEach(() => {
  cleanup();
  bridge.remove();
  provideEditorServices({ saveCurrentProject: undefined, openProject: undefined, attach: undefined });
});

describe('the editor root inside the host', () => {
  test('starts with the sheet, the menus and a clean untitled project, and reports it clean', async () => {
    render(<App />);
    await waitFor(() => callsOf('set_dirty').length > 0, 'the first dirty report');
    expect(callsOf('set_dirty')[0].args).toEqual({ dirty: false });
    expect(document.querySelector('.lt-projname')?.textContent).toBe('Untitled');
    expect(document.querySelector('.lt-dirty')).toBeNull();
    expect(document.querySelector('.lt-body canvas')).not.toBeNull();
    await waitFor(() => commands().includes('untitled_autosave_dir'), 'the start-up sequence');
    expect(
      commands().filter((c) => ['hub_skipped', 'startup_file', 'untitled_autosave_dir'].includes(c)),
    ).toEqual(['hub_skipped', 'startup_file', 'untitled_autosave_dir']);
  });
});

describe('ending the program from the page', () => {
  test('a close request is acknowledged at once and quits without asking while clean', async () => {
    render(<App />);
    await waitFor(() => bridge.listenerCount('app:confirm-close') === 1, 'the close listener');
    bridge.deliver('app:confirm-close', 7);
    await waitFor(() => commands().includes('quit_app'), 'the quit');
    const order = commands().filter((c) => ['close_ack', 'confirm_dialog', 'quit_app'].includes(c));
    expect(order).toEqual(['close_ack', 'quit_app']);
    expect(callsOf('close_ack')[0].args).toEqual({ id: 7 });
  });

  test('with unsaved changes it asks first, and Cancel keeps the window', async () => {
    answers.confirm_dialog = () => false;
    render(<App />);
    await makeDirty();
    await waitFor(
      () => callsOf('set_dirty').some((c) => (c.args as { dirty: boolean }).dirty),
      'the dirty report',
    );
    bridge.deliver('app:confirm-close', 1);
    await waitFor(() => commands().includes('confirm_dialog'), 'the question');
    await settle(20);
    expect(callsOf('confirm_dialog')[0].args).toEqual({
      message: 'Exit Tessaplan?\nUnsaved changes will be lost.',
    });
    expect(commands()).not.toContain('quit_app');
  });

  test('quits only after the save running in the serial lane has finished', async () => {
    const saving = gate();
    let saveDone = false;
    provideEditorServices({
      saveCurrentProject: (api: EditorRootApi) =>
        api.state().session.exclusive(async () => {
          await saving.promise;
          saveDone = true;
          return null;
        }),
    });
    answers.confirm_dialog = () => true;
    render(<App />);
    await makeDirty();
    press('s', 'KeyS', { ctrlKey: true });
    bridge.deliver('app:confirm-close', 2);
    await waitFor(() => commands().includes('confirm_dialog'), 'the question');
    await settle(50);
    expect(commands()).not.toContain('quit_app');
    saving.open();
    await waitFor(() => commands().includes('quit_app'), 'the quit');
    expect(saveDone).toBe(true);
  });

  test('a second question while the first is open is refused, and only one box is shown', async () => {
    const answer = gate();
    answers.confirm_dialog = () => answer.promise.then(() => true);
    render(<App />);
    await makeDirty();
    (await menuEntry('File', 'Exit')).click();
    await waitFor(() => commands().includes('confirm_dialog'), 'the first question');
    bridge.deliver('app:confirm-close', 3);
    await waitFor(() => commands().includes('close_ack'), 'the acknowledgement');
    await settle(20);
    expect(callsOf('confirm_dialog')).toHaveLength(1);
    answer.open();
    await waitFor(() => commands().includes('quit_app'), 'the quit of the first question');
    expect(callsOf('quit_app')).toHaveLength(1);
  });
});

describe('switching projects', () => {
  test('Close Project during a save lets the save finish on the old project; the new one has no file', async () => {
    const saving = gate();
    provideEditorServices({
      saveCurrentProject: async (api: EditorRootApi) => {
        const session = api.state().session;
        const written = await session.exclusive(async () => {
          const snapshot = api.state().project;
          const savePoint = session.undo.savePoint();
          await saving.promise;
          return { snapshot, savePoint };
        });
        const file = '/projects/Scene A/Scene A.tspl';
        api.completeSave(session, { file, ...written });
        return file;
      },
    });
    answers.confirm_dialog = () => true;
    render(<App />);
    await makeDirty();
    press('s', 'KeyS', { ctrlKey: true });
    press('w', 'KeyW', { ctrlKey: true });
    await waitFor(() => commands().includes('confirm_dialog'), 'the close question');
    await settle(30);
    expect(callsOf('set_project_dir')).toHaveLength(0);
    saving.open();
    await waitFor(() => callsOf('set_project_dir').length >= 2, 'both folder reports');
    await settle(30);
    expect(callsOf('set_project_dir').map((c) => (c.args as { dir: string | null }).dir)).toEqual([
      '/projects/Scene A',
      null,
    ]);
    expect((await menuEntry('File', 'Show Project Folder in Explorer')).disabled).toBe(true);
    closeMenus();
    expect(document.querySelector('.lt-dirty')).toBeNull();
    expect(callsOf('set_dirty').at(-1)?.args).toEqual({ dirty: false });
  });

  test("a save whose closing steps arrive after the switch leaves the new project's file alone", async () => {
    const finishing = gate();
    let applied: boolean | null = null;
    provideEditorServices({
      saveCurrentProject: async (api: EditorRootApi) => {
        const session = api.state().session;
        const written = await session.exclusive(async () => ({
          snapshot: api.state().project,
          savePoint: session.undo.savePoint(),
        }));
        await finishing.promise;
        applied = api.completeSave(session, { file: '/projects/Old/Old.tspl', ...written });
        return null;
      },
    });
    answers.confirm_dialog = () => true;
    render(<App />);
    await makeDirty();
    press('s', 'KeyS', { ctrlKey: true });
    await settle(20);
    press('w', 'KeyW', { ctrlKey: true });
    await waitFor(() => callsOf('set_project_dir').length === 1, 'the switch');
    finishing.open();
    await waitFor(() => applied !== null, 'the closing steps');
    expect(applied).toBe(false);
    expect(callsOf('set_project_dir').map((c) => (c.args as { dir: string | null }).dir)).toEqual([null]);
    expect((await menuEntry('File', 'Show Project Folder in Explorer')).disabled).toBe(true);
  });

  test('a layer hidden while the save runs keeps the saved project dirty; showing it again makes it clean', async () => {
    const saving = gate();
    provideEditorServices({
      saveCurrentProject: async (api: EditorRootApi) => {
        const session = api.state().session;
        const written = await session.exclusive(async () => {
          const snapshot = api.state().project;
          const savePoint = session.undo.savePoint();
          await saving.promise;
          return { snapshot, savePoint };
        });
        api.completeSave(session, { file: '/projects/A/A.tspl', ...written });
        return '/projects/A/A.tspl';
      },
    });
    render(<App />);
    await makeDirty();
    [...document.querySelectorAll<HTMLElement>('[role="tab"]')]
      .find((b) => b.textContent === 'Layers')
      ?.click();
    const toggle = () =>
      document.querySelector<HTMLButtonElement>('[aria-label^="Hide Layer"], [aria-label^="Show Layer"]');
    await waitFor(() => toggle() !== null, 'the layer list');
    press('s', 'KeyS', { ctrlKey: true });
    await settle(20);
    toggle()!.click();
    saving.open();
    await waitFor(() => callsOf('set_project_dir').length === 1, 'the save');
    await settle(20);
    expect(document.querySelector('.lt-dirty')).not.toBeNull();
    toggle()!.click();
    await waitFor(() => document.querySelector('.lt-dirty') === null, 'the clean state');
    expect(callsOf('set_dirty').at(-1)?.args).toEqual({ dirty: false });
  });

  test('a second start hands its file to the open road, asking first when there are unsaved changes', async () => {
    const opened: (string | null)[] = [];
    provideEditorServices({
      openProject: async (_api, path) => {
        opened.push(path);
        return true;
      },
    });
    answers.confirm_dialog = () => false;
    render(<App />);
    await waitFor(() => bridge.listenerCount('app:second-instance') === 1, 'the second-start listener');
    bridge.deliver('app:second-instance', null);
    bridge.deliver('app:second-instance', '/p/A/A.tspl');
    await waitFor(() => opened.length === 1, 'the first opening');
    expect(opened).toEqual(['/p/A/A.tspl']);
    await makeDirty();
    bridge.deliver('app:second-instance', '/p/B/B.tspl');
    await waitFor(() => commands().includes('confirm_dialog'), 'the question');
    await settle(20);
    expect(callsOf('confirm_dialog')[0].args).toEqual({
      message: 'Open another project?\nUnsaved changes will be lost.',
    });
    expect(opened).toEqual(['/p/A/A.tspl']);
  });
});

describe('editing while rows move', () => {
  test('editing input is held while a row plan waits in the lane and runs, and undo takes the move back', async () => {
    const saving = gate();
    provideEditorServices({
      saveCurrentProject: (api: EditorRootApi) =>
        api.state().session.exclusive(() => saving.promise.then(() => null)),
    });
    render(<App />);
    const stage = document.querySelector<HTMLElement>('.lt-stagecol')!;
    await waitFor(() => stage.getBoundingClientRect().height > 100, 'the stage');
    const box = stage.getBoundingClientRect();
    press('v', 'KeyV');
    await userEvent.click(stage, { position: { x: box.width / 2, y: box.height / 2 } });
    [...document.querySelectorAll<HTMLElement>('[role="tab"]')].find((b) => b.textContent === 'Cut')?.click();
    const down = () =>
      [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === 'Down 1 row');
    await waitFor(() => down() !== undefined, 'the row buttons of a selected row');

    press('s', 'KeyS', { ctrlKey: true });
    down()!.click();
    await waitFor(() => document.querySelector('.lt-hold') !== null, 'the hold');
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    expect(hit?.classList.contains('lt-hold')).toBe(true);
    expect(document.querySelector('.lt-dirty')).toBeNull();

    saving.open();
    await waitFor(() => document.querySelector('.lt-hold') === null, 'the end of the hold');
    await waitFor(() => document.querySelector('.lt-dirty') !== null, 'the move as an edit');
    press('z', 'KeyZ', { ctrlKey: true });
    await waitFor(() => document.querySelector('.lt-dirty') === null, 'the move undone');
  });
});

describe('the editor root in a plain browser', () => {
  test('starts without the host: no start-up calls, and the host-only entries are disabled', async () => {
    bridge.remove();
    const previous = globalThis.__TESSAPLAN_BROWSER__;
    globalThis.__TESSAPLAN_BROWSER__ = true;
    try {
      render(<App />);
      await settle(50);
      expect(document.querySelector('.lt-projname')?.textContent).toBe('Untitled');
      for (const label of ['Close Project', 'Package Project…', 'Exit']) {
        expect((await menuEntry('File', label)).disabled).toBe(true);
      }
      closeMenus();
      expect(bridge.calls).toHaveLength(0);
    } finally {
      globalThis.__TESSAPLAN_BROWSER__ = previous;
    }
  });
});

describe('keys', () => {
  test("Ctrl+S while typing in a cut's text cell on the sheet saves the text just typed", async () => {
    let savedAction: string | undefined | null = null;
    provideEditorServices({
      saveCurrentProject: async (api: EditorRootApi) => {
        savedAction = api.state().project.cuts[0]?.action;
        return null;
      },
    });
    render(<App />);
    await tapActionCell();
    const cell = document.querySelector<HTMLTextAreaElement>('.lt-stagecol textarea')!;
    await userEvent.keyboard('Run');
    cell.dispatchEvent(
      new KeyboardEvent('keydown', {
        key: 's',
        code: 'KeyS',
        ctrlKey: true,
        bubbles: true,
        cancelable: true,
      }),
    );
    await waitFor(() => savedAction !== null, 'the save');
    expect(savedAction).toBe('Run');
  });

  test('tool keys act on the sheet only, and Shift+2 shows the shot list', async () => {
    render(<App />);
    await waitFor(() => document.querySelector('.lt-stagecol') !== null, 'the sheet');
    expect(document.querySelector('.mb-switcher')?.textContent).toBe('Sheet');
    press('@', 'Digit2', { shiftKey: true });
    await waitFor(() => document.querySelector('.lt-stagecol') === null, 'the shot list');
    expect(document.querySelector('.mb-switcher')?.textContent).toBe('Shot List');
    press('#', 'Digit3', { shiftKey: true });
    await waitFor(() => document.querySelector('.lt-timeline') !== null, 'the timeline');
  });
});

describe('autosave', () => {
  test('an autosave marks the project name with its time; a failure shows the badge until the next one is written', async () => {
    bridge.remove();
    const host = installFakeHost({ dataDir: '/data' });
    bridge = host.bridge;
    host.bridge.metadata.testHooks = true;
    host.bridge.calls.length = 0;
    render(<App />);
    await makeDirty();
    const title = () => document.querySelector('.lt-projname')?.getAttribute('title');
    expect(title()).toBe('30 fps');

    const path = await globalThis.__tsplAutosaveNow?.();
    expect(path).toMatch(/Auto Saves/);
    expect(host.autosaves()).toHaveLength(1);
    await waitFor(() => /Autosaved \d\d:\d\d$/.test(title() ?? ''), 'the autosave time');

    host.failNext('autosave_begin', 'disk full');
    await globalThis.__tsplAutosaveNow?.();
    await waitFor(() => document.querySelector('.lt-autosave-bad') !== null, 'the failure badge');

    expect(document.querySelector('.lt-autosave-bad')?.getAttribute('title')).toContain('disk full');
    await globalThis.__tsplAutosaveNow?.();
    await waitFor(() => document.querySelector('.lt-autosave-bad') === null, 'the badge gone');
    expect(host.autosaves()).toHaveLength(2);
  });

  test('reads the preferences at each autosave, so a changed count of files to keep counts at once', async () => {
    bridge.remove();
    const host = installFakeHost({ dataDir: '/data' });
    bridge = host.bridge;
    host.bridge.metadata.testHooks = true;
    render(<App />);
    await makeDirty();
    const keeps = () =>
      host.bridge.calls
        .filter((c) => c.command === 'autosave_begin')
        .map((c) => (c.args as { keep: number }).keep);
    await globalThis.__tsplAutosaveNow?.();
    savePreferences({ ...loadPreferences(), autosaveKeep: 7 });
    await globalThis.__tsplAutosaveNow?.();
    expect(keeps()).toEqual([defaultPreferences.autosaveKeep, 7]);
    savePreferences({ ...defaultPreferences });
  });
});

describe('exports right after a stroke', () => {
  /** Renders the window; answers the root as the project roads see it. */
  async function renderApp(): Promise<EditorRootApi> {
    let root: EditorRootApi | null = null;
    provideEditorServices({ attach: (api) => (root = api), saveCurrentProject: async () => null });
    render(<App />);
    await waitFor(() => root !== null, 'the editor root');
    return root!;
  }

  /**
   * Answers a way to ink the picture cell of a row of the first page and mark the change, as
   * the pen's release does; nothing between the stroke and the caller's next step gives the
   * ink pass's own timer a turn.
   */
  async function inkRow(root: EditorRootApi, row: number) {
    const { project, session } = root.state();
    const page = project.sheet.pages[0];
    const layer = page.layers[0];
    const canvas = await session.store.getLayerCanvas(page.id, layer.id);
    const cell = toPixelRect(jp5Geometry(project.aspectRatio).cell(row, 'picture'), project.resolutionK);
    return () => {
      context2d(canvas).fillRect(cell.x + 10, cell.y + 10, cell.w / 2, cell.h / 2);
      session.store.markDirty(page.id, layer.id, cell);
    };
  }

  const strokeOnRow1 = async () => inkRow(await renderApp(), 0);

  async function exportEntry(path: string[]): Promise<HTMLButtonElement> {
    for (const label of path.slice(1, -1)) {
      const opener = await menuEntry(path[0], label);
      if (!opener.classList.contains('open')) opener.click();
    }
    return menuEntry(path[0], path[path.length - 1]);
  }

  test.each([
    [['File', 'Export', 'PDF…']],
    [['File', 'Export', 'PNG', 'All Cuts…']],
    [['File', 'Export', 'Export for After Effects (Import Manually)…']],
  ])('%j takes the stroked row as a cut', async (path) => {
    answers.pick_export_file = () => '/out/board.pdf';
    answers.pick_export_dir = () => '/out';
    answers.write_export_log = () => '/logs/export.log';
    // Export anyway, with the cut's temporary duration.
    answers.confirm_dialog = () => true;
    const stroke = await strokeOnRow1();
    const entry = await exportEntry(path);
    stroke();
    entry.click();
    // The job's information and its work read the same project.
    await waitFor(() => callsOf('write_export_log').length === 1, 'the job log', 60_000);
    const log = (callsOf('write_export_log')[0].args as { text: string }).text;
    expect(log).toContain('  Cuts: 1\r\n');
    expect(log).not.toContain('There are no cuts to export.');
  });

  test('Selected Cut…, open in its menu, turns enabled once the ink pass makes the selected row a cut', async () => {
    const root = await renderApp();
    await tapActionCell();
    await userEvent.keyboard('{Escape}');
    // The root hands out the whole store state; its type names only what the roads read.
    const selected = (root.state() as EditorStoreState).selectedRow!;
    expect(selected).not.toBeNull();
    const stroke = await inkRow(root, selected.row);
    const path = ['File', 'Export', 'PNG', 'Selected Cut…'];
    expect((await exportEntry(path)).disabled).toBe(true);
    stroke();
    // The menu stays open meanwhile: its entry follows the cuts as the ink pass brings them.
    const shown = () =>
      [...document.querySelectorAll<HTMLButtonElement>('.mb-entry')].find(
        (b) => b.querySelector('span')?.textContent === 'Selected Cut…',
      );
    await waitFor(() => shown()?.disabled === false, 'the entry enabled', 10_000);
  });

  test('MP4… opens the export dialog instead of saying there are no cuts', async () => {
    const stroke = await strokeOnRow1();
    const entry = await exportEntry(['File', 'Export', 'MP4…']);
    stroke();
    entry.click();
    await waitFor(
      () => document.querySelector('[role="dialog"][aria-label="Export Animatic"]') !== null,
      'the dialog',
    );
    expect(callsOf('message_dialog')).toHaveLength(0);
  });
});
