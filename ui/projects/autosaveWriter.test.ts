import { afterEach, describe, expect, test } from 'vitest';
import { FakeLayerStore, fixtureProject, fixtureSounds } from '../testing/autosaveFixtures';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { autosaveHead, writeAutosave } from './autosaveWriter';
import { layerKey } from './manifest';
import { parseManifest, readLayerFiles } from './manifestReader';
import { seedLayerCache } from './saveProject';
import { recordFolderAudio } from './writtenAudio';

let host: FakeHost | undefined;
afterEach(() => host?.bridge.remove());

function inkedStore(): FakeLayerStore {
  const store = new FakeLayerStore();
  store.draw('p1', 'a', 1);
  store.draw('p2', 'c', 3);
  return store;
}

const savedAt = () => new Date(Date.UTC(2026, 2, 9, 5, 4, 3, 21));

// The JSON of the finished autosave file the fake host stored.
function storedFile(path: string): Record<string, unknown> {
  return JSON.parse(new TextDecoder().decode(host!.disk.get(path)));
}

describe('writing an autosave', () => {
  test('the head is compact JSON with its members in order and the time in UTC with milliseconds', () => {
    expect(autosaveHead(null, savedAt())).toBe(
      '{"kind":"tessaplan.autosave","version":1,"savedAt":"2026-03-09T05:04:03.021Z","projectFile":null}',
    );
  });

  test('a never-saved project goes to the data folder as Untitled with its pictures and sound inside', async () => {
    host = installFakeHost({ dataDir: '/data/tspl' });
    const tracks = [
      { id: 't1', fileName: 'Theme.wav', durationSec: 1 },
      { id: 't2', fileName: 'gone.wav', durationSec: 1 },
    ];
    const path = await writeAutosave(
      null,
      fixtureProject(tracks),
      inkedStore(),
      7,
      fixtureSounds({ t1: 9 }),
      savedAt,
    );
    expect(path).toBe('/data/tspl/Auto Saves/Untitled-01.bak');
    expect(host.log()).toEqual([
      'untitled_autosave_dir',
      'autosave_begin',
      'autosave_put_bytes Refs/Layout.png',
      'autosave_put_bytes Pages/p1/a.png',
      'autosave_put_bytes Pages/p2/c.png',
      'autosave_put_bytes Audio/Theme.wav',
      'autosave_end',
    ]);
    const begin = host.bridge.calls.find((c) => c.command === 'autosave_begin')!.args;
    expect(begin).toEqual({
      dir: '/data/tspl',
      base: 'Untitled',
      keep: 7,
      head: autosaveHead(null, savedAt()),
    });
    const file = storedFile(path);
    const manifest = file.manifest as string;
    expect(Object.fromEntries(readLayerFiles(manifest)!)).toEqual({
      [layerKey('p1', 'a')]: 'Pages/p1/a.png',
      [layerKey('p2', 'c')]: 'Pages/p2/c.png',
    });
    expect(parseManifest(manifest).cuts[0].refImage).toBe('Refs/Layout.png');
    expect(parseManifest(manifest).audioTracks!.map((t) => t.relPath)).toEqual([
      'Audio/Theme.wav',
      'Audio/gone.wav',
    ]);
  });

  test('a saved project refers to unchanged stored layers, sends changed pages, and writes new sound into its folder', async () => {
    host = installFakeHost();
    const dir = '/work/Film';
    const store = inkedStore();
    host.disk.set(`${dir}/Pages/p1/a-11.png`, Uint8Array.of(1, 2));
    host.disk.set(`${dir}/Pages/p2/c-33.png`, Uint8Array.of(3, 4));
    const stored: Record<string, string> = {
      [layerKey('p1', 'a')]: 'Pages/p1/a-11.png',
      [layerKey('p2', 'c')]: 'Pages/p2/c-33.png',
    };
    seedLayerCache(
      store,
      { dir, fromAutosave: false, layerRel: (p, l) => stored[layerKey(p, l)] ?? null },
      fixtureProject(),
    );
    recordFolderAudio(
      dir,
      ['Audio/Old.wav'],
      [{ id: 't0', fileName: 'Old.wav', durationSec: 1, relPath: 'Audio/Old.wav' }],
    );
    store.draw('p2', 'c', 5);
    const tracks = [
      { id: 't0', fileName: 'Old.wav', durationSec: 1, relPath: 'Audio/Old.wav' },
      { id: 't1', fileName: 'New.wav', durationSec: 1 },
    ];

    const path = await writeAutosave(
      `${dir}/Film.tspl`,
      fixtureProject(tracks),
      store,
      10,
      fixtureSounds({ t0: 1, t1: 2 }),
      savedAt,
    );

    expect(path).toBe('/work/Film/Auto Saves/Film-01.bak');
    expect(host.log()).toEqual([
      'autosave_begin',
      'autosave_put_bytes Refs/Layout.png',
      'autosave_put_ref Pages/p1/a-11.png',
      'autosave_put_bytes Pages/p2/c.png',
      'write_files_to_dir',
      'autosave_end',
    ]);
    expect(host.disk.get(`${dir}/Audio/New.wav`)).toEqual(Uint8Array.of(2, 2));
    const file = storedFile(path);
    expect(file.projectFile).toBe('/work/Film/Film.tspl');
    expect((file.files as { relPath: string }[]).map((f) => f.relPath)).not.toContain('Audio/New.wav');
    expect(readLayerFiles(file.manifest as string)!.get(layerKey('p1', 'a'))).toBe('Pages/p1/a-11.png');
  });

  test('a stored layer deleted from the folder goes into the autosave as bytes, and the autosave succeeds', async () => {
    host = installFakeHost();
    const dir = '/work/Film';
    const store = inkedStore();
    seedLayerCache(
      store,
      {
        dir,
        fromAutosave: false,
        layerRel: (p, l) => (p === 'p1' && l === 'a' ? 'Pages/p1/a-11.png' : null),
      },
      fixtureProject(),
    );
    const path = await writeAutosave(`${dir}/Film.tspl`, fixtureProject(), store, 10, () => null, savedAt);
    expect(host.log()).toEqual([
      'autosave_begin',
      'autosave_put_bytes Refs/Layout.png',
      'autosave_put_ref Pages/p1/a-11.png',
      'autosave_put_bytes Pages/p1/a.png',
      'autosave_end',
    ]);
    expect(readLayerFiles(storedFile(path).manifest as string)!.get(layerKey('p1', 'a'))).toBe(
      'Pages/p1/a.png',
    );
  });

  test.each([
    [
      'a put',
      'autosave_put_bytes',
      ['untitled_autosave_dir', 'autosave_begin', 'autosave_put_bytes Refs/Layout.png', 'autosave_abort'],
    ],
    [
      'the end',
      'autosave_end',
      [
        'untitled_autosave_dir',
        'autosave_begin',
        'autosave_put_bytes Refs/Layout.png',
        'autosave_put_bytes Pages/p1/a.png',
        'autosave_put_bytes Pages/p2/c.png',
        'autosave_end',
        'autosave_abort',
      ],
    ],
    ['the begin', 'autosave_begin', ['untitled_autosave_dir', 'autosave_begin']],
    ['the data folder', 'untitled_autosave_dir', ['untitled_autosave_dir']],
  ])(
    'a failure of %s ends the autosave with the host error, throwing away an open file',
    async (_name, command, calls) => {
      host = installFakeHost();
      host.failNext(command, 'Write failed: No space left on device');
      host.failNext('autosave_abort', 'ignored');
      await expect(writeAutosave(null, fixtureProject(), inkedStore(), 10, () => null)).rejects.toBe(
        'Write failed: No space left on device',
      );
      expect(host.log()).toEqual(calls);
      expect(host.autosaves()).toEqual([]);
    },
  );
});
