import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Project } from '../model/records';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { autosaveKind } from './autosaveWriter';
import { installFakeHost } from '../testing/fakeHost';
import { layerKey, serializeManifest } from './manifest';
import { fileErrorText } from './manifestReader';
import {
  loadLayerFiles,
  openProject,
  pagesLoaded,
  unreadableInOrder,
  unreadableValues,
  type LayerSink,
  type LoadedProject,
} from './openRoad';
import { loadRecent } from './recentProjects';
import {
  memoryStorage,
  testRoot,
  testSession,
  twoPageProject,
  type BytesStore,
  type TestRoot,
} from '../testing/roadTestKit';
import { saveProject } from './saveProject';

let bridge: FakeBridge | undefined;
beforeEach(() => vi.stubGlobal('localStorage', memoryStorage()));
afterEach(() => {
  bridge?.remove();
  vi.unstubAllGlobals();
});

const png = (n: number) => Uint8Array.of(0x89, 0x50, n);

/** A manifest of the two-page project whose layers a and c have pictures. */
function manifestText(project: Project = twoPageProject(), version = 4): string {
  const layerFiles = new Map([
    [layerKey('p1', 'a'), 'Pages/p1/a-00000000000000aa.png'],
    [layerKey('p2', 'c'), 'Pages/p2/c-00000000000000cc.png'],
  ]);
  const json = serializeManifest({ ...project, cuts: [] }, { layerFiles, refs: new Map() }).json;
  return version === 4 ? json : json.replace('"formatVersion": 4', `"formatVersion": ${version}`);
}

/** A disk of whole files by absolute path, with modification times and questions answered in turn. */
interface Disk {
  files: Record<string, string | Uint8Array>;
  modified?: Record<string, number>;
  newest?: { path: string; modifiedMs: number };
  confirms?: boolean[];
  unreadable?: string[];
}

const folderOf = (path: string) => path.slice(0, path.lastIndexOf('/'));

function installDisk(disk: Disk): FakeBridge {
  const confirms = [...(disk.confirms ?? [])];
  bridge = installFakeBridge((call) => {
    const args = call.args as Record<string, string>;
    switch (call.command) {
      case 'load_project_v3': {
        const text = disk.files[args.jsonPath];
        if (typeof text !== 'string')
          throw 'Failed to read project.json: No such file or directory (os error 2)';
        const dir = folderOf(args.jsonPath);
        const filePaths = Object.keys(disk.files)
          .filter(
            (path) => path.startsWith(`${dir}/`) && /^(pages|refs|audio)\//i.test(path.slice(dir.length + 1)),
          )
          .map((path) => path.slice(dir.length + 1))
          .sort();
        return { projectJson: text, filePaths, dir };
      }
      case 'read_project_file': {
        const path = `${args.dir}/${args.relPath}`;
        const bytes = disk.files[path];
        if (!(bytes instanceof Uint8Array) || disk.unreadable?.includes(args.relPath))
          throw `Failed to read ${args.relPath}: denied`;
        return bytes;
      }
      case 'path_exists':
        return args.path in disk.files;
      case 'file_modified_ms':
        return disk.modified?.[args.path] ?? null;
      case 'newest_autosave':
        return disk.newest ?? null;
      case 'confirm_dialog':
        return confirms.shift() ?? false;
      case 'autosave_open':
        return {
          kind: autosaveKind,
          projectFile: null,
          manifest: manifestText(),
          relPaths: ['Pages/p1/a-00000000000000aa.png', 'Pages/p2/c-00000000000000cc.png'],
        };
      case 'autosave_read_file':
        return png(7);
      default:
        return null;
    }
  });
  return bridge;
}

const questions = (fake: FakeBridge) =>
  fake.calls
    .filter((call) => call.command === 'confirm_dialog')
    .map((call) => (call.args as { message: string }).message);
const messages = (fake: FakeBridge) =>
  fake.calls
    .filter((call) => call.command === 'message_dialog')
    .map((call) => (call.args as { message: string }).message);

const opened = (root: TestRoot) => root.switches[0];
const inkOf = (root: TestRoot) => [...(root.current.session.store as unknown as BytesStore).ink.keys()];

/** Opens and waits until the pages after the first are in too. */
async function open(root: TestRoot, path: string | null) {
  const done = await openProject(root, path, { newSession: () => testSession() });
  await pagesLoaded(root.current.session);
  return done;
}

const film = '/w/Film/Film.tspl';
const goodFolder = (): Record<string, string | Uint8Array> => ({
  [film]: manifestText(),
  '/w/Film/Pages/p1/a-00000000000000aa.png': png(1),
  '/w/Film/Pages/p2/c-00000000000000cc.png': png(2),
});

describe('opening a project folder', () => {
  test('a saved project opens clean with every picture, is listed, and its next save sends nothing again', async () => {
    const host = installFakeHost({ dir: '/w/Film', others: () => null });
    bridge = host.bridge;
    const before = testRoot(twoPageProject(), film);
    const drawn = before.current.session.store as unknown as BytesStore;
    drawn.draw('p1', 'a', 1);
    drawn.draw('p2', 'c', 4);
    await saveProject(film, twoPageProject(), drawn);

    const root = testRoot(twoPageProject('Old'));
    expect(await open(root, film)).toBe(true);
    const store = root.current.session.store as unknown as BytesStore;
    expect(store.ink).toEqual(drawn.ink);
    expect(opened(root)).toMatchObject({ file: film, loadedUnsaved: false, opened: true });
    expect(root.current.project.cuts[0].refImage).toBe('data:image/png;base64,iVBORw0KGgo=');
    expect(loadRecent().map((entry) => entry.file)).toEqual([film]);

    host.bridge.calls.length = 0;
    await saveProject(film, root.current.project, store);
    expect(host.log().filter((line) => line.startsWith('save_put_bytes Pages/'))).toEqual([]);
  });

  test.each([
    ['2000 ms newer: not offered', 2000, [], 'load_project_v3'],
    ['2001 ms newer: offered and taken', 2001, [true], 'autosave_open'],
    ['2001 ms newer: offered and declined', 2001, [false], 'load_project_v3'],
  ])('an autosave %s', async (_what, margin, confirms, reader) => {
    const fake = installDisk({
      files: goodFolder(),
      modified: { [film]: 1_000_000 },
      newest: { path: '/w/Film/Auto Saves/Film-01.bak', modifiedMs: 1_000_000 + margin },
      confirms,
    });
    const root = testRoot(twoPageProject());
    expect(await open(root, film)).toBe(true);
    expect(questions(fake).map((q) => q.split(' ')[0])).toEqual(confirms.map(() => 'app.newerAutosave'));
    expect(fake.calls.some((call) => call.command === reader)).toBe(true);
  });

  test('an autosave opens unsaved and stays out of the recent list', async () => {
    installDisk({ files: {} });
    const root = testRoot(twoPageProject());
    expect(await open(root, '/data/Auto Saves/Untitled-01.bak')).toBe(true);
    expect(opened(root)).toMatchObject({ file: null, loadedUnsaved: true });
    expect(inkOf(root).sort()).toEqual(['p1/a', 'p2/c']);
    expect(loadRecent()).toEqual([]);
  });

  test('neither ".bak" nor "project.json" asks about a newer autosave', async () => {
    const fake = installDisk({
      files: { '/w/Old/project.json': manifestText() },
      newest: { path: '/x.bak', modifiedMs: 9e12 },
      modified: {},
    });
    await open(testRoot(twoPageProject()), '/w/Old/project.json');
    expect(fake.calls.some((call) => call.command === 'newest_autosave')).toBe(false);
  });
});

describe('the editor while a project opens', () => {
  test('the first page loads under the busy overlay; the others after the switch, with the pages counted', async () => {
    installDisk({ files: goodFolder() });
    const root = testRoot(twoPageProject('Old'));
    const session = testSession();
    const expected: boolean[] = [];
    root.switchProject = async (next) => {
      expected.push(session.store.isPageExpected('p1'), session.store.isPageExpected('p2'));
      root.switches.push(next);
      root.current = { ...root.current, project: next.project, session: next.session, file: next.file };
    };
    expect(await openProject(root, film, { newSession: () => session })).toBe(true);
    // Current with its first page in; the second still to come, so nothing reads it meanwhile.
    expect(expected).toEqual([false, true]);
    expect(root.busy[0]).toBe('app.busy.opening {"name":"Film"}');
    expect(root.busy.at(-2)).toBe('app.busy.opening {"name":"Film"} 100%');
    expect(root.busy.at(-1)).toBeNull();
    await pagesLoaded(session);
    expect(session.store.isPageExpected('p2')).toBe(false);
    expect([...session.store.ink.keys()].sort()).toEqual(['p1/a', 'p2/c']);
    expect(root.loading).toEqual([{ done: 1, total: 2 }, { done: 2, total: 2 }, null]);
  });

  test('a page waited for loads before those ahead of it; leaving the project stops the load and lets its readers go', async () => {
    const layer = (id: string) => ({ id, name: id, visible: true, opacity: 100 });
    const ids = ['p1', 'p2', 'p3', 'p4', 'p5'];
    const project: Project = {
      ...twoPageProject(),
      sheet: { template: 'jp5', pages: ids.map((id, index) => ({ id, index, layers: [layer(`${id}a`)] })) },
    };
    const layerFiles = new Map(ids.map((id) => [layerKey(id, `${id}a`), `Pages/${id}/a.png`]));
    const files: Disk['files'] = {
      [film]: serializeManifest({ ...project, cuts: [] }, { layerFiles, refs: new Map() }).json,
      ...Object.fromEntries(ids.map((id, i) => [`/w/Film/Pages/${id}/a.png`, png(i)])),
    };
    const fake = installDisk({ files });
    const root = testRoot(twoPageProject('Old'));
    const session = testSession();
    // The user went to page 4 while page 1 was read; once it is in, another project is opened.
    session.store.wantedPages = () => (session.store.isPageExpected('p4') ? ['p4'] : []);
    const imported: string[] = [];
    const importBlob = session.store.importLayerBlob.bind(session.store);
    session.store.importLayerBlob = (pageId, layerId, image) => {
      imported.push(pageId);
      if (pageId === 'p4') root.current = { ...root.current, session: testSession() };
      return importBlob(pageId, layerId, image);
    };
    expect(await openProject(root, film, { newSession: () => session })).toBe(true);
    await pagesLoaded(session);
    expect(imported).toEqual(['p1', 'p4']);
    expect(ids.filter((id) => session.store.isPageExpected(id))).toEqual([]);
    expect(messages(fake)).toEqual([]);
  });

  test.each([
    ['opens after OK', true],
    ['keeps the edited project after Cancel', false],
  ])('an edit made while the project loaded is asked about again: %s', async (_what, answer) => {
    const fake = installDisk({ files: goodFolder(), confirms: [answer] });
    const root = testRoot(twoPageProject('Old'));
    const edited = { ...root.current.project, name: 'Edited' };
    root.showBusy = (label) => {
      root.busy.push(label);
      if (root.busy.length === 1) root.current = { ...root.current, project: edited };
    };
    root.documentDirty = () => root.current.project === edited;
    expect(await open(root, film)).toBe(answer);
    expect(questions(fake)).toEqual(['app.confirmOpenOther']);
    expect(root.current.project.name).toBe(answer ? 'Film' : 'Edited');
    expect(root.busy.at(-1)).toBeNull();
  });
});

describe('loading the layer files', () => {
  test('reads one file ahead of the picture handed over while the store holds several, in page and layer order', async () => {
    const layers = ['a', 'b', 'c', 'd'].map((id) => ({ id, name: id, visible: true, opacity: 100 }));
    const pages = ['p1', 'p2', 'p3'].map((id, index) => ({ id, index, layers }));
    let reading = 0;
    let mostReading = 0;
    const loaded = {
      layerRel: (pageId: string, layerId: string) => `Pages/${pageId}/${layerId}.png`,
      readFile: async () => {
        mostReading = Math.max(mostReading, ++reading);
        await new Promise((go) => setTimeout(go, 0));
        reading -= 1;
        return png(1);
      },
      unreadable: [],
    } as unknown as LoadedProject;
    // The store keeps every picture it is handed until the test lets them go.
    const held: (() => void)[] = [];
    const imported: string[] = [];
    const store: LayerSink = {
      hasLayer: () => true,
      wantedPages: () => [],
      pageArrived: () => undefined,
      contentRevision: () => 0,
      importLayerBlob: (pageId, layerId) => {
        imported.push(`${pageId}/${layerId}`);
        return new Promise<void>((go) => held.push(go));
      },
    };
    const loading = loadLayerFiles(store, loaded, pages);
    // Seven pictures wait in the store, and the files were read one ahead of them all along.
    await vi.waitFor(() => expect(held).toHaveLength(7));
    expect(mostReading).toBe(2);
    while (imported.length < 12 || held.length > 0) {
      held.splice(0).forEach((go) => go());
      await new Promise((go) => setTimeout(go, 0));
    }
    await loading;
    expect(mostReading).toBe(2);
    expect(imported).toEqual(pages.flatMap((page) => layers.map((layer) => `${page.id}/${layer.id}`)));
  });
});

describe('a manifest that cannot be read', () => {
  const damaged = () => ({
    ...goodFolder(),
    [film]: '{ "formatVersion": 4, ',
    [`${film}.prev`]: manifestText(),
  });

  test('with a ".prev": OK opens the copy under the ".tspl" name, unsaved and listed', async () => {
    const fake = installDisk({ files: damaged(), confirms: [true] });
    const root = testRoot(twoPageProject());
    expect(await open(root, film)).toBe(true);
    expect(questions(fake)).toEqual([
      `app.openPrev ${JSON.stringify({ error: `Error: ${fileErrorText('broken')}` })}`,
    ]);
    expect(opened(root)).toMatchObject({ file: film, loadedUnsaved: true });
    expect(inkOf(root).sort()).toEqual(['p1/a', 'p2/c']);
    expect(loadRecent().map((entry) => entry.file)).toEqual([film]);
  });

  test('declining the ".prev" shows the first error; without a ".prev" it shows at once', async () => {
    for (const [files, asked] of [
      [damaged(), 1],
      [{ ...damaged(), [`${film}.prev`]: undefined }, 0],
    ] as const) {
      const present = Object.fromEntries(
        Object.entries(files).filter(([, v]) => v !== undefined),
      ) as Disk['files'];
      const fake = installDisk({ files: present, confirms: [false] });
      const root = testRoot(twoPageProject());
      expect(await open(root, film)).toBe(false);
      expect(questions(fake)).toHaveLength(asked);
      expect(messages(fake)).toEqual([
        `app.openFailed ${JSON.stringify({ error: `Error: ${fileErrorText('broken')}` })}`,
      ]);
      expect(root.switches).toEqual([]);
      fake.remove();
    }
  });

  test('a newer format version is reported with the newer-version text, after the ".prev" offer', async () => {
    const fake = installDisk({
      files: {
        ...goodFolder(),
        [film]: manifestText(twoPageProject(), 5),
        [`${film}.prev`]: manifestText(twoPageProject(), 5),
      },
      confirms: [true],
    });
    expect(await open(testRoot(twoPageProject()), film)).toBe(false);
    const error = `Error: ${fileErrorText('newer')}`;
    expect(questions(fake)).toEqual([`app.openPrev ${JSON.stringify({ error })}`]);
    expect(messages(fake)).toEqual([`app.openFailed ${JSON.stringify({ error })}`]);
  });

  test('a host failure is shown as its own text', async () => {
    const fake = installDisk({ files: {} });
    expect(await open(testRoot(twoPageProject()), '/w/Gone/Gone.tspl')).toBe(false);
    expect(messages(fake)).toEqual([
      `app.openFailed ${JSON.stringify({ error: 'Failed to read project.json: No such file or directory (os error 2)' })}`,
    ]);
  });
});

describe('the old format and unreadable files', () => {
  const { layerFiles: _table, ...older } = JSON.parse(manifestText()) as Record<string, unknown>;
  const oldManifest = JSON.stringify({ ...older, formatVersion: 3 });

  test('"project.json" of the old format: OK converts it untitled and unlisted; Cancel keeps the current project', async () => {
    const files = { '/w/Old/project.json': oldManifest, '/w/Old/Pages/p1/a.png': png(3) };
    const fake = installDisk({ files, confirms: [true] });
    const root = testRoot(twoPageProject());
    expect(await open(root, '/w/Old/project.json')).toBe(true);
    expect(questions(fake)).toEqual([`app.convertOld ${JSON.stringify({ name: 'Film' })}`]);
    expect(opened(root)).toMatchObject({ file: null, loadedUnsaved: true });
    expect(inkOf(root)).toEqual(['p1/a']);
    expect(root.current.session.unreadable).toEqual([]);
    expect(loadRecent()).toEqual([]);
    fake.remove();

    installDisk({ files, confirms: [false] });
    const kept = testRoot(twoPageProject());
    expect(await open(kept, '/w/Old/project.json')).toBe(false);
    expect(kept.switches).toEqual([]);
  });

  test('"project.json" holding a picture table opens as the folder\'s own ".tspl", listed once that exists', async () => {
    const files: Disk['files'] = { ...goodFolder(), '/w/Film/project.json': manifestText() };
    delete files[film];
    installDisk({ files });
    const root = testRoot(twoPageProject());
    expect(await open(root, '/w/Film/project.json')).toBe(true);
    expect(opened(root)).toMatchObject({ file: film, loadedUnsaved: false });
    expect(loadRecent()).toEqual([]);
  });

  test('unreadable files of the first page are asked about (Cancel keeps the current project); those of later pages are told after', async () => {
    const files = { ...goodFolder(), '/w/Film/Pages/p2/c-00000000000000cc.png': Uint8Array.of(0xff) };
    for (const answer of [true, false]) {
      const fake = installDisk({
        files,
        confirms: [answer],
        unreadable: ['Pages/p1/a-00000000000000aa.png'],
      });
      const root = testRoot(twoPageProject());
      expect(await open(root, film)).toBe(answer);
      const [first, later] = ['Pages/p1/a-00000000000000aa.png', 'Pages/p2/c-00000000000000cc.png'];
      expect(questions(fake)).toEqual([`app.unreadableFiles ${JSON.stringify({ n: 1, list: first })}`]);
      expect(root.switches.length).toBe(answer ? 1 : 0);
      expect(messages(fake)).toEqual(
        answer ? [`app.unreadableLater ${JSON.stringify({ n: 1, list: later })}`] : [],
      );
      if (answer) expect(root.current.session.unreadable).toEqual([first, later]);
      fake.remove();
    }
  });

  test('a picture named in the table but gone from the folder opens blank and is listed', async () => {
    const files = goodFolder();
    delete files['/w/Film/Pages/p2/c-00000000000000cc.png'];
    const fake = installDisk({ files });
    const root = testRoot(twoPageProject());
    expect(await open(root, film)).toBe(true);
    expect(messages(fake)).toEqual([
      `app.unreadableLater ${JSON.stringify({ n: 1, list: 'Pages/p2/c-00000000000000cc.png' })}`,
    ]);
    expect(inkOf(root)).toEqual(['p1/a']);
  });

  test('unreadable files are listed in page and layer order, then the others, whatever order they failed in', () => {
    const project = twoPageProject();
    const rel = (pageId: string, layerId: string) => `Pages/${pageId}/${layerId}.png`;
    const failed = ['Refs/b.png', rel('p2', 'c'), 'Audio/a.wav', rel('p1', 'b'), rel('p1', 'a')];
    const layers = project.sheet.pages.flatMap((p) => p.layers.map((l) => rel(p.id, l.id)));
    expect(layers.slice(0, 3)).toEqual([rel('p1', 'a'), rel('p1', 'b'), rel('p2', 'c')]);
    expect(unreadableInOrder({ unreadable: failed, layerRel: rel }, project)).toEqual([
      rel('p1', 'a'),
      rel('p1', 'b'),
      rel('p2', 'c'),
      'Audio/a.wav',
      'Refs/b.png',
    ]);
  });

  test('more than eight unreadable files list the first eight and "…"', () => {
    const list = Array.from({ length: 10 }, (_, i) => `Pages/p${i}/a.png`);
    const values = unreadableValues(list);
    expect(values.n).toBe(10);
    expect(values.list.split('\n')).toEqual([...list.slice(0, 8), '\u2026']);
    expect(unreadableValues(list.slice(0, 8)).list.split('\n')).toHaveLength(8);
  });
});
