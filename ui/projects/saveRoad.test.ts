import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { RecordedCall } from '../testing/fakeBridge';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { parseManifest } from './manifestReader';
import { loadRecent } from './recentProjects';
import {
  memoryStorage,
  testRoot,
  twoPageProject,
  type BytesStore,
  type TestRoot,
} from '../testing/roadTestKit';
import { saveCurrentProject } from './saveRoad';

let host: FakeHost | undefined;
beforeEach(() => vi.stubGlobal('localStorage', memoryStorage()));
afterEach(() => {
  host?.bridge.remove();
  vi.unstubAllGlobals();
});

/** Answers of the host's questions and choosers, by command. */
interface Answers {
  pick?: string | null;
  exists?: string[];
  confirm?: boolean;
}

function install(dir: string, answers: Answers): FakeHost {
  host = installFakeHost({
    dir,
    dataDir: '/data/Auto Saves',
    others: (call: RecordedCall) => {
      const args = call.args as Record<string, unknown>;
      switch (call.command) {
        case 'pick_save_path':
          return answers.pick ?? null;
        case 'path_exists':
          return (answers.exists ?? []).includes(args.path as string);
        case 'confirm_dialog':
          return answers.confirm ?? false;
        default:
          return null;
      }
    },
  });
  return host;
}

const commands = (fake: FakeHost) =>
  fake.bridge.calls.map((call) => call.command).filter((c) => !c.startsWith('plugin:'));
const asked = (fake: FakeHost, command: string) =>
  fake.bridge.calls
    .filter((call) => call.command === command)
    .map((call) => call.args as Record<string, unknown>);

function inked(root: TestRoot): TestRoot {
  const store = root.current.session.store as unknown as { draw(p: string, l: string, v: number): void };
  store.draw('p1', 'a', 1);
  store.draw('p2', 'c', 5);
  return root;
}

describe('choosing where to save', () => {
  test('a never-saved project asks for a place; a cancelled chooser saves nothing', async () => {
    const fake = install('/w/Film', { pick: null });
    const root = inked(testRoot(twoPageProject()));
    expect(await saveCurrentProject(root, false)).toBeNull();
    expect(commands(fake)).toEqual(['pick_save_path']);
    expect(asked(fake, 'pick_save_path')[0]).toEqual({ defaultName: 'Film' });
    expect(root.saves).toEqual([]);
    expect(root.saveRunning()).toBe(false);
  });

  test('the chosen place becomes a folder with its namesake manifest; the untitled autosaves go', async () => {
    const fake = install('/w/Film', { pick: '/w/Film' });
    const root = inked(testRoot(twoPageProject()));
    expect(await saveCurrentProject(root, false)).toBe('/w/Film/Film.tspl');
    expect(commands(fake)).toEqual([
      'pick_save_path',
      'path_exists',
      'path_exists',
      'save_begin',
      'save_put_bytes',
      'save_put_bytes',
      'save_put_bytes',
      'save_commit',
      'prune_dir',
      'untitled_autosave_dir',
      'clear_autosaves',
    ]);
    expect(asked(fake, 'clear_autosaves')).toEqual([{ dir: '/data/Auto Saves', base: 'Untitled' }]);
    expect(root.current.file).toBe('/w/Film/Film.tspl');
    expect(root.saves).toHaveLength(1);
    expect(root.current.session.undo.isDirty).toBe(false);
    expect(loadRecent().map((entry) => [entry.file, entry.name])).toEqual([['/w/Film/Film.tspl', 'Film']]);
  });

  test.each([
    ['a project with that manifest', ['/w/Film/Film.tspl']],
    ['an old-format project.json', ['/w/Film/project.json']],
  ])('Save As onto %s asks first, and a refusal saves nothing', async (_what, existing) => {
    const fake = install('/w/Film', { pick: '/w/Film', exists: existing, confirm: false });
    const root = inked(testRoot(twoPageProject(), '/w/Other/Other.tspl'));
    expect(await saveCurrentProject(root, true)).toBeNull();
    expect(asked(fake, 'confirm_dialog')).toEqual([
      { message: 'app.overwriteProject {"file":"/w/Film/Film.tspl"}' },
    ]);
    expect(commands(fake)).not.toContain('save_begin');
    expect(root.current.file).toBe('/w/Other/Other.tspl');
  });

  test('Save As onto the current file asks nothing and keeps the untitled autosaves', async () => {
    const fake = install('/w/Film', { pick: '/w/Film', exists: ['/w/Film/Film.tspl'] });
    const root = inked(testRoot(twoPageProject(), '/w/Film/Film.tspl'));
    expect(await saveCurrentProject(root, true)).toBe('/w/Film/Film.tspl');
    expect(commands(fake)).not.toContain('confirm_dialog');
    expect(commands(fake)).not.toContain('clear_autosaves');
  });
});

describe('the save in the lane', () => {
  test('a second Save while the first runs does nothing; an edit queued after it is not saved', async () => {
    install('/w/Film', {});
    const root = inked(testRoot(twoPageProject(), '/w/Film/Film.tspl'));
    const first = saveCurrentProject(root, false);
    expect(await saveCurrentProject(root, false)).toBeNull();
    root.current = { ...root.current, project: { ...root.current.project, name: 'Renamed' } };
    expect(await first).toBe('/w/Film/Film.tspl');
    expect(parseManifest(host!.manifest!).name).toBe('Renamed');
    expect(root.saveRunning()).toBe(false);
    expect(root.busy).toEqual(['app.busy.saving {"name":"Film"}', null]);
  });

  test('files unreadable at opening are protected only when saving into the same file', async () => {
    install('/w/Film', { pick: '/w/Film' });
    const root = inked(testRoot(twoPageProject(), '/w/Film/Film.tspl'));
    root.current.session.unreadable = ['Pages/p1/b-0011223344556677.png'];
    await saveCurrentProject(root, false);
    const commits = () =>
      host!.bridge.calls
        .filter((c) => c.command === 'save_commit')
        .map((c) => (c.args as { protect: string[] }).protect);
    expect(commits()).toEqual([['Pages/p1/b-0011223344556677.png']]);
    host!.bridge.remove();
    install('/w/Copy', { pick: '/w/Copy' });
    await saveCurrentProject(root, true);
    expect(commits()).toEqual([[]]);
  });

  test('a save while pages still load waits for them, and keeps the files found unreadable meanwhile', async () => {
    install('/w/Film', {});
    const root = inked(testRoot(twoPageProject(), '/w/Film/Film.tspl'));
    const { session } = root.current;
    const store = session.store as unknown as BytesStore;
    store.expectPages(['p2']);
    const saving = saveCurrentProject(root, false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(commands(host!).filter((c) => c.startsWith('save_'))).toEqual([]);
    session.unreadable = ['Pages/p2/c-0011223344556677.png'];
    store.pageArrived('p2');
    expect(await saving).toBe('/w/Film/Film.tspl');
    const commit = asked(host!, 'save_commit')[0] as { protect: string[] };
    expect(commit.protect).toEqual(['Pages/p2/c-0011223344556677.png']);
  });

  test('the sound paths the save gave the tracks reach the root and the saved snapshot', async () => {
    install('/w/Film', {});
    const project = {
      ...twoPageProject(),
      audioTracks: [{ id: 't1', fileName: 'Theme Song.WAV', durationSec: 2 }],
    };
    const root = testRoot(project, '/w/Film/Film.tspl');
    await saveCurrentProject(root, false);
    expect(root.saves[0].audioTracks?.map((track) => track.relPath)).toEqual(['Audio/Theme Song.wav']);
    expect(root.saves[0].snapshot.audioTracks?.[0].relPath).toBe('Audio/Theme Song.wav');
  });

  test('a failed save shows the host text, logs it and leaves the project as it was', async () => {
    const fake = install('/w/Film', { pick: '/w/Film' });
    fake.failNext('save_begin', 'Failed to create the folder: Permission denied');
    const root = inked(testRoot(twoPageProject()));
    expect(await saveCurrentProject(root, false)).toBeNull();
    expect(asked(fake, 'message_dialog')).toEqual([
      { message: 'app.saveFailed {"error":"Failed to create the folder: Permission denied"}', error: true },
    ]);
    expect(asked(fake, 'append_error_log')[0]?.text).toMatch(/save failed/);
    expect(root.current.file).toBeNull();
    expect(root.saves).toEqual([]);
    expect(loadRecent()).toEqual([]);
    expect(root.saveRunning()).toBe(false);
    expect(root.busy.at(-1)).toBeNull();
  });
});
