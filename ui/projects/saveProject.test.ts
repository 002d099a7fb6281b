import { afterEach, describe, expect, test } from 'vitest';
import type { Project } from '../model/records';
import type { AudioTrack } from '../model/timelineRecords';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { layerKey } from './manifest';
import { parseManifest, readLayerFiles } from './manifestReader';
import { recordFolderAudio } from './writtenAudio';
import { applySavedAudioPaths } from '../model/savedAudioPaths';
import { layerFileCacheOf, saveProject, seedLayerCache, type LayerSource } from './saveProject';

let host: FakeHost | undefined;
afterEach(() => host?.bridge.remove());

// A raster store stand-in: a revision per layer and the PNG bytes of each inked layer.
class FakeStore implements LayerSource {
  revs = new Map<string, number>();
  ink = new Map<string, Uint8Array<ArrayBuffer>>();
  layerRevision(pageId: string, layerId: string): number {
    return this.revs.get(layerKey(pageId, layerId)) ?? 0;
  }
  async exportLayerBlob(pageId: string, layerId: string): Promise<Blob | null> {
    const bytes = this.ink.get(layerKey(pageId, layerId));
    return bytes ? new Blob([bytes]) : null;
  }
  draw(pageId: string, layerId: string, value: number): void {
    this.ink.set(layerKey(pageId, layerId), Uint8Array.of(value, value + 1));
    this.revs.set(layerKey(pageId, layerId), this.layerRevision(pageId, layerId) + 1);
  }
}

let folderCount = 0;
function folder(): string {
  folderCount += 1;
  return `/work/Film${folderCount}`;
}

const png = 'iVBORw0KGgo=';

function project(tracks?: AudioTrack[]): Project {
  return {
    formatVersion: 3,
    templateVersion: 1,
    resolutionK: 8,
    name: 'Film',
    fps: 24,
    aspectRatio: '16:9',
    sheet: {
      template: 'jp5',
      pages: [
        {
          id: 'p1',
          index: 0,
          layers: [
            { id: 'a', name: 'A', visible: true, opacity: 100 },
            { id: 'b', name: 'B', visible: true, opacity: 100 },
          ],
        },
        { id: 'p2', index: 1, layers: [{ id: 'c', name: 'C', visible: true, opacity: 100 }] },
      ],
    },
    cuts: [
      {
        id: 'k1',
        pageId: 'p1',
        row: 0,
        status: 'TODO',
        origin: 'manual',
        refImage: `data:image/png;base64,${png}`,
        refName: 'Layout.png',
      },
    ],
    ...(tracks ? { audioTracks: tracks } : {}),
    showSound: false,
    createdAt: '2024-01-01T00:00:00.000Z',
  };
}

function inkedStore(): FakeStore {
  const store = new FakeStore();
  store.draw('p1', 'a', 1);
  store.draw('p1', 'b', 2);
  store.draw('p2', 'c', 3);
  return store;
}

function sounds(map: Record<string, number>) {
  return (id: string) => (id in map ? Uint8Array.of(map[id], map[id]) : null);
}

describe('save call sequences', () => {
  test('a first save begins, sends the reference picture, every inked layer and the sound, commits and prunes', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    store.ink.delete(layerKey('p1', 'b'));
    const tracks = [{ id: 't1', fileName: 'Theme Song.WAV', durationSec: 3 }];
    await saveProject(`${dir}/Film.tspl`, project(tracks), store, sounds({ t1: 9 }));
    expect(host.log()).toEqual([
      'save_begin',
      'save_put_bytes Refs/Layout.png',
      'save_put_bytes Pages/p1/a.png',
      'save_put_bytes Pages/p2/c.png',
      'save_put_bytes Audio/Theme Song.wav',
      'save_commit',
      'prune_dir',
    ]);
    const begin = host.bridge.calls.find((c) => c.command === 'save_begin')!;
    expect(begin.args).toEqual({ dir, manifestName: 'Film.tspl', cleanDirs: ['Pages', 'Refs'] });
    const commit = host.bridge.calls.find((c) => c.command === 'save_commit')!.args as Record<
      string,
      string[]
    >;
    expect(commit.keep).toEqual([
      ...readLayerFiles(host.manifest!)!.values(),
      parseManifest(host.manifest!).cuts[0].refImage,
    ]);
    expect(commit.keep).toHaveLength(3);
    expect(readLayerFiles(host.manifest!)!.has(layerKey('p1', 'b'))).toBe(false);
    expect(parseManifest(host.manifest!).audioTracks![0].relPath).toBe('Audio/Theme Song.wav');
    expect(host.bridge.calls.at(-1)!.args).toEqual({ dir, sub: 'Audio', keep: ['Theme Song.wav'] });
  });

  test('a second save without edits sends only the reference picture, and the manifest is unchanged', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    const tracks = [{ id: 't1', fileName: 'a.wav', durationSec: 3 }];
    await saveProject(`${dir}/Film.tspl`, project(tracks), store, sounds({ t1: 9 }));
    const first = host.manifest;
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, project(tracks), store, sounds({ t1: 9 }));
    expect(host.log()).toEqual(['save_begin', 'save_put_bytes Refs/Layout.png', 'save_commit', 'prune_dir']);
    expect(host.manifest).toBe(first);
  });

  test('drawing on one layer resends only that layer; the others keep their files', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    await saveProject(`${dir}/Film.tspl`, project(), store);
    const before = readLayerFiles(host.manifest!)!;
    store.draw('p1', 'b', 7);
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, project(), store);
    expect(host.log()).toEqual([
      'save_begin',
      'save_put_bytes Refs/Layout.png',
      'save_put_bytes Pages/p1/b.png',
      'save_commit',
      'prune_dir',
    ]);
    const after = readLayerFiles(host.manifest!)!;
    expect(after.get(layerKey('p1', 'a'))).toBe(before.get(layerKey('p1', 'a')));
    expect(after.get(layerKey('p2', 'c'))).toBe(before.get(layerKey('p2', 'c')));
    expect(Array.from(host.files.get(after.get(layerKey('p1', 'b'))!)!)).toEqual([7, 8]);
  });

  test('a layer drawn on while the save takes its picture is sent again by the next save', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    const taking = store.exportLayerBlob.bind(store);
    let strokeDuringSave = true;
    store.exportLayerBlob = async (pageId, layerId) => {
      const image = await taking(pageId, layerId);
      if (strokeDuringSave && pageId === 'p2') {
        strokeDuringSave = false;
        store.draw('p2', 'c', 9);
      }
      return image;
    };
    await saveProject(`${dir}/Film.tspl`, project(), store);
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, project(), store);
    expect(host.log().filter((line) => line.startsWith('save_put_bytes Pages/'))).toEqual([
      'save_put_bytes Pages/p2/c.png',
    ]);
    const saved = host.files.get(readLayerFiles(host.manifest!)!.get(layerKey('p2', 'c'))!)!;
    expect(Array.from(saved)).toEqual([9, 10]);
  });

  test('a removed layer leaves the manifest and the kept files; reordering sends nothing', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    await saveProject(`${dir}/Film.tspl`, project(), store);
    const changed = project();
    changed.sheet.pages[0].layers = [changed.sheet.pages[0].layers[1]];
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, changed, store);
    const commit = host.bridge.calls.find((c) => c.command === 'save_commit')!.args as { keep: string[] };
    expect([...readLayerFiles(host.manifest!)!.keys()]).toEqual([layerKey('p1', 'b'), layerKey('p2', 'c')]);
    expect(commit.keep.filter((rel) => rel.startsWith('Pages/'))).toHaveLength(2);
    const reordered = project();
    reordered.sheet.pages[0].layers.reverse();
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, reordered, store);
    // The layer a was dropped from the cache with the save that left it out: it is sent again.
    expect(host.log().filter((line) => line.startsWith('save_put_bytes Pages/'))).toEqual([
      'save_put_bytes Pages/p1/a.png',
    ]);
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, reordered, store);
    expect(host.log().filter((line) => line.startsWith('save_put_bytes Pages/'))).toEqual([]);
  });

  test('a layer file deleted from outside: the commit reports it missing, the retry sends every layer and succeeds', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    await saveProject(`${dir}/Film.tspl`, project(), store);
    host.files.delete(readLayerFiles(host.manifest!)!.get(layerKey('p2', 'c'))!);
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, project(), store);
    expect(host.log()).toEqual([
      'save_begin',
      'save_put_bytes Refs/Layout.png',
      'save_commit',
      'save_begin',
      'save_put_bytes Refs/Layout.png',
      'save_put_bytes Pages/p1/a.png',
      'save_put_bytes Pages/p1/b.png',
      'save_put_bytes Pages/p2/c.png',
      'save_commit',
      'prune_dir',
    ]);
    expect([...host.files.keys()].filter((path) => path.startsWith('Pages/'))).toHaveLength(3);
  });

  test('a failure other than "[missing]" ends the save at once and leaves the cache as it was', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    await saveProject(`${dir}/Film.tspl`, project(), store);
    const cache = layerFileCacheOf(store);
    store.draw('p2', 'c', 5);
    host.bridge.calls.length = 0;
    host.failNext('save_put_bytes', 'Failed to write Refs/Layout.png: disk full');
    await expect(saveProject(`${dir}/Film.tspl`, project(), store)).rejects.toBe(
      'Failed to write Refs/Layout.png: disk full',
    );
    expect(host.log()).toEqual(['save_begin', 'save_put_bytes Refs/Layout.png']);
    expect(layerFileCacheOf(store)).toBe(cache);
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, project(), store);
    expect(host.log().filter((line) => line.startsWith('save_put_bytes Pages/'))).toEqual([
      'save_put_bytes Pages/p2/c.png',
    ]);
  });

  test('a failed prune reports the save as failed although the manifest is written', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    host.failNext('prune_dir', 'Failed to delete Audio/x.wav: denied');
    await expect(saveProject(`${dir}/Film.tspl`, project(), store)).rejects.toBe(
      'Failed to delete Audio/x.wav: denied',
    );
    expect(host.manifest).not.toBeNull();
    expect(host.log().filter((line) => line === 'save_begin')).toHaveLength(1);
  });

  test('a retry that fails again throws the second error', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    host.failNext('save_commit', '[missing] A picture file is missing: Pages/p1/a-1.png');
    host.failNext('save_commit', '[missing] A picture file is missing: Pages/p1/a-2.png');
    await expect(saveProject(`${dir}/Film.tspl`, project(), inkedStore())).rejects.toBe(
      '[missing] A picture file is missing: Pages/p1/a-2.png',
    );
    expect(host.log().filter((line) => line === 'save_begin')).toHaveLength(2);
  });

  test('a save into another folder ignores the cache and sends every layer; the protect list reaches the commit', async () => {
    const first = folder();
    host = installFakeHost({ dir: first });
    const store = inkedStore();
    await saveProject(`${first}/Film.tspl`, project(), store, undefined, ['Pages/p9/z.png']);
    expect(
      (host.bridge.calls.find((c) => c.command === 'save_commit')!.args as { protect: string[] }).protect,
    ).toEqual(['Pages/p9/z.png']);
    host.bridge.remove();
    const second = folder();
    host = installFakeHost({ dir: second });
    await saveProject(`${second}\\Copy.tspl`, project(), store);
    expect(host.log().filter((line) => line.startsWith('save_put_bytes Pages/'))).toHaveLength(3);
  });

  test('after opening a folder only the pages changed since are sent', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const store = inkedStore();
    const stored = (page: string, layer: string) => `Pages/${page}/${layer}-00000000000000aa.png`;
    for (const [page, layer] of [
      ['p1', 'a'],
      ['p1', 'b'],
      ['p2', 'c'],
    ])
      host.files.set(stored(page, layer), Uint8Array.of(1));
    seedLayerCache(store, { dir: dir.toUpperCase(), fromAutosave: false, layerRel: stored }, project());
    store.draw('p2', 'c', 4);
    await saveProject(`${dir}/Film.tspl`, project(), store);
    expect(host.log().filter((line) => line.startsWith('save_put_bytes Pages/'))).toEqual([
      'save_put_bytes Pages/p2/c.png',
    ]);
    expect(readLayerFiles(host.manifest!)!.get(layerKey('p1', 'a'))).toBe(stored('p1', 'a'));
  });

  test('an autosave or a folderless opening leaves no cache', () => {
    const store = inkedStore();
    seedLayerCache(store, { dir: '/w', fromAutosave: true, layerRel: () => null }, project());
    seedLayerCache(store, { dir: null, fromAutosave: false, layerRel: () => null }, project());
    expect(layerFileCacheOf(store)).toBeUndefined();
  });
});

describe('sound files of a save', () => {
  // The sound a track plays from the saved folder, as the manifest names it.
  function savedSound(h: FakeHost, trackIndex: number): number[] | undefined {
    const rel = parseManifest(h.manifest!).audioTracks![trackIndex].relPath!;
    const found = [...h.files.entries()].find(([path]) => path.toLowerCase() === rel.toLowerCase());
    return found && Array.from(found[1]);
  }

  const twoThemes = (): AudioTrack[] => [
    { id: 'ta', fileName: 'Theme.wav', durationSec: 1 },
    { id: 'tb', fileName: 'theme.WAV', durationSec: 1 },
  ];

  test('same-named tracks are numbered, and a track-id name is replaced once its sound is loaded', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    const tracks: AudioTrack[] = [
      ...twoThemes(),
      { id: 'tc', fileName: 'clip.xyz', durationSec: 1 },
      {
        id: 'td',
        fileName: 'old.mp3',
        durationSec: 1,
        relPath: 'Audio/0f8fad5b-d9cb-469f-a165-70867728950e.mp3',
      },
      {
        id: 'te',
        fileName: 'gone.mp3',
        durationSec: 1,
        relPath: 'audio/1f8fad5b-d9cb-469f-a165-70867728950e.MP3',
      },
    ];
    host.files.set('Audio/0f8fad5b-d9cb-469f-a165-70867728950e.mp3', Uint8Array.of(4, 4));
    const result = await saveProject(
      `${dir}/Film.tspl`,
      project(tracks),
      inkedStore(),
      sounds({ ta: 1, tb: 2, tc: 3, td: 4 }),
    );
    expect(result.audioTracks.map((t) => t.relPath)).toEqual([
      'Audio/Theme.wav',
      'Audio/theme (2).wav',
      'Audio/clip.bin',
      'Audio/old.mp3',
      'audio/1f8fad5b-d9cb-469f-a165-70867728950e.MP3',
    ]);
    expect(host.files.has('Audio/0f8fad5b-d9cb-469f-a165-70867728950e.mp3')).toBe(false);
    expect([0, 1, 2, 3].map((i) => savedSound(host!, i))).toEqual([
      [1, 1],
      [2, 2],
      [3, 3],
      [4, 4],
    ]);
  });

  test.each([
    ['with the saved paths written back', true],
    ['without them (a state from before the save comes back by redo)', false],
  ])(
    'removing the first of two same-named tracks keeps the sound of the second, %s',
    async (_, writeBack) => {
      const dir = folder();
      host = installFakeHost({ dir: dir });
      const store = inkedStore();
      const bytes = sounds({ ta: 1, tb: 2 });
      const before = project(twoThemes());
      const result = await saveProject(`${dir}/Film.tspl`, before, store, bytes);
      const current = writeBack ? applySavedAudioPaths(before, result.audioTracks) : before;
      const withoutFirst = { ...current, audioTracks: current.audioTracks!.slice(1) };
      await saveProject(`${dir}/Film.tspl`, withoutFirst, store, sounds({ tb: 2 }));
      expect(savedSound(host, 0)).toEqual([2, 2]);
      expect([...host.files.keys()].filter((path) => path.startsWith('Audio/'))).toHaveLength(1);
    },
  );

  test('a file found in the folder is not sent again for the track that names it, but is for a track that takes its name', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    host.files.set('Audio/Theme.wav', Uint8Array.of(1, 1));
    host.files.set('Audio/Stale.wav', Uint8Array.of(8, 8));
    const tracks: AudioTrack[] = [
      { id: 'ta', fileName: 'Theme.wav', durationSec: 1, relPath: 'Audio/Theme.wav' },
      { id: 'tb', fileName: 'Stale.wav', durationSec: 1 },
    ];
    recordFolderAudio(dir, ['audio/theme.wav', 'audio/stale.wav'], tracks);
    await saveProject(`${dir}/Film.tspl`, project(tracks), inkedStore(), sounds({ ta: 1, tb: 2 }));
    expect(host.log().filter((line) => line.startsWith('save_put_bytes Audio/'))).toEqual([
      'save_put_bytes Audio/Stale.wav',
    ]);
    expect(savedSound(host, 1)).toEqual([2, 2]);
  });

  test('unreadable sound files stay in the folder; a sound file deleted from outside is sent again from the engine', async () => {
    const dir = folder();
    host = installFakeHost({ dir: dir });
    host.files.set('Audio/Broken.wav', Uint8Array.of(0));
    const tracks: AudioTrack[] = [{ id: 'ta', fileName: 'a.wav', durationSec: 1 }];
    await saveProject(`${dir}/Film.tspl`, project(tracks), inkedStore(), sounds({ ta: 1 }), [
      'AUDIO/Broken.wav',
      'Pages/p1/x.png',
    ]);
    expect(host.bridge.calls.at(-1)!.args).toMatchObject({ keep: ['a.wav', 'Broken.wav'] });
    expect(host.files.has('Audio/Broken.wav')).toBe(true);
    host.files.delete('Audio/a.wav');
    host.bridge.calls.length = 0;
    await saveProject(`${dir}/Film.tspl`, project(tracks), inkedStore(), sounds({ ta: 1 }));
    expect(host.log().filter((line) => /^save_(put_bytes Audio\/|commit)/.test(line))).toEqual([
      'save_commit',
      'save_put_bytes Audio/a.wav',
      'save_commit',
    ]);
    expect(host.files.get('Audio/a.wav')).toEqual(Uint8Array.of(1, 1));
  });
});
