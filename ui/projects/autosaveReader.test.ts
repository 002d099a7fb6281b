import { afterEach, describe, expect, test } from 'vitest';
import { t } from '../i18n/language';
import { FakeLayerStore, fixtureProject, fixtureRefBase64, fixtureSounds } from '../testing/autosaveFixtures';
import { autosaveProjectFile, newestAutosave, readAutosave } from './autosaveReader';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { writeAutosave } from './autosaveWriter';

let host: FakeHost | undefined;
afterEach(() => host?.bridge.remove());

function inkedStore(): FakeLayerStore {
  const store = new FakeLayerStore();
  store.draw('p1', 'a', 1);
  store.draw('p2', 'c', 3);
  return store;
}

describe('the project an autosave belongs to', () => {
  test.each<[string, string, string | null, string | null]>([
    ['its own project', '/w/Film/Auto Saves/Film-03.bak', '/w/Film/Film.tspl', '/w/Film/Film.tspl'],
    [
      'a base with a dash and digits keeps them',
      '/w/F/Auto Saves/Film-2-03.bak',
      '/w/F/Film-2.tspl',
      '/w/F/Film-2.tspl',
    ],
    [
      'a folder named in capitals',
      'C:\\W\\F\\AUTO SAVES\\Film-1.BAK',
      'C:\\W\\F\\Film.tspl',
      'C:\\W\\F\\Film.tspl',
    ],
    [
      'separators and letter case of the record differ',
      'C:\\W\\F\\Auto Saves\\Film-01.bak',
      'c:/w/f/FILM.tspl',
      'C:\\W\\F\\Film.tspl',
    ],
    ['another folder', '/w/Film/Backups/Film-01.bak', '/w/Film/Film.tspl', null],
    ['a project moved elsewhere', '/x/Film/Auto Saves/Film-01.bak', '/w/Film/Film.tspl', null],
    ['no number', '/w/Film/Auto Saves/Film.bak', '/w/Film/Film.tspl', null],
    ['no project recorded', '/w/Film/Auto Saves/Film-01.bak', null, null],
    ['"Auto Saves" at the root', 'Auto Saves/Film-01.bak', 'Film.tspl', null],
  ])('%s', (_name, bak, recorded, expected) => {
    expect(autosaveProjectFile(bak, recorded)).toBe(expected);
  });
});

describe('reading an autosave', () => {
  test('a never-saved project comes back with its pictures, reference and sound, unsaved and without a file', async () => {
    host = installFakeHost({ dataDir: '/data' });
    const tracks = [{ id: 't1', fileName: 'Theme.wav', durationSec: 1 }];
    const written = await writeAutosave(
      null,
      fixtureProject(tracks),
      inkedStore(),
      10,
      fixtureSounds({ t1: 9 }),
    );
    host.bridge.calls.length = 0;

    const loaded = await readAutosave(written);
    expect(loaded).toMatchObject({
      file: null,
      dir: null,
      fromAutosave: true,
      fromPrev: false,
      oldFormat: false,
      unreadable: [],
    });
    expect(loaded.project.cuts[0].refImage).toBe(`data:image/png;base64,${fixtureRefBase64}`);
    expect(loaded.layerRel('p1', 'b')).toBeNull();
    expect(await loaded.readFile(loaded.layerRel('p1', 'a')!)).toEqual(Uint8Array.of(1, 2));
    expect(await loaded.readFile(loaded.layerRel('p2', 'c')!)).toEqual(Uint8Array.of(3, 4));
    expect([...loaded.audioFiles]).toEqual(['audio/theme.wav']);
    expect(await loaded.readFile('AUDIO/Theme.WAV')).toEqual(Uint8Array.of(9, 9));
    await loaded.release();
    expect(host.log().at(-1)).toBe('autosave_close');
    expect(await loaded.readFile('Audio/Theme.wav')).toBeNull();
  });

  test('an autosave of a saved project reads its sound from the project folder and lists the missing one', async () => {
    host = installFakeHost();
    const tracks = [
      { id: 't1', fileName: 'Here.wav', durationSec: 1 },
      { id: 't2', fileName: 'Gone.wav', durationSec: 1 },
    ];
    const written = await writeAutosave(
      '/w/Film/Film.tspl',
      fixtureProject(tracks),
      inkedStore(),
      10,
      fixtureSounds({ t1: 5 }),
    );
    expect(written).toBe('/w/Film/Auto Saves/Film-01.bak');

    const loaded = await readAutosave(written);
    expect(loaded.file).toBe('/w/Film/Film.tspl');
    expect(loaded.dir).toBe('/w/Film');
    expect([...loaded.audioFiles].sort()).toEqual(['audio/gone.wav', 'audio/here.wav']);
    expect(await loaded.readFile('Audio/Here.wav')).toEqual(Uint8Array.of(5, 5));
    expect(await loaded.readFile('Audio/Gone.wav')).toBeNull();
    expect(await loaded.readFile('Audio/Gone.wav')).toBeNull();
    expect(loaded.unreadable).toEqual(['Audio/Gone.wav']);
  });

  test('an autosave moved out of its folder opens as never saved; sound of the folder is missing, not unreadable', async () => {
    host = installFakeHost();
    const tracks = [{ id: 't1', fileName: 'Here.wav', durationSec: 1 }];
    const written = await writeAutosave(
      '/w/Film/Film.tspl',
      fixtureProject(tracks),
      inkedStore(),
      10,
      fixtureSounds({ t1: 5 }),
    );
    host.disk.set('/tmp/Film-01.bak', host.disk.get(written)!);
    const loaded = await readAutosave('/tmp/Film-01.bak');
    expect(loaded.file).toBeNull();
    expect(loaded.audioFiles.size).toBe(0);
    expect(await loaded.readFile('Audio/Here.wav')).toBeNull();
    expect(loaded.unreadable).toEqual([]);
  });

  test('a file of another kind is refused and the host no longer holds it open', async () => {
    host = installFakeHost();
    host.disk.set('/w/x-01.bak', new TextEncoder().encode('{"kind":"other","files":[],"manifest":"{}"}'));
    await expect(readAutosave('/w/x-01.bak')).rejects.toThrow(t('app.file.notAutosave'));
    expect(host.log()).toEqual(['autosave_open', 'autosave_close']);
  });

  test('a file the host cannot open fails with its error and closes nothing', async () => {
    host = installFakeHost();
    await expect(readAutosave('/w/none-01.bak')).rejects.toBe('Read failed: No such file or directory');
    expect(host.log()).toEqual(['autosave_open']);
  });

  test('the newest autosave is the host answer, and null when the host call fails', async () => {
    host = installFakeHost({ dataDir: '/data' });
    expect(await newestAutosave('/data', 'Untitled')).toBeNull();
    await writeAutosave(null, fixtureProject(), inkedStore(), 10, () => null);
    expect(await newestAutosave('/data', 'Untitled')).toEqual({
      path: '/data/Auto Saves/Untitled-01.bak',
      modifiedMs: 0,
    });
    host.failNext('newest_autosave', 'boom');
    expect(await newestAutosave('/data', 'Untitled')).toBeNull();
  });
});
