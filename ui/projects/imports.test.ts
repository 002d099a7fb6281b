import { afterEach, describe, expect, test } from 'vitest';
import { createProject } from '../model/records';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import {
  importAudioFile,
  importRefImage,
  importTakenPaths,
  refImportFile,
  tracksAfterImport,
} from './imports';
import { isAudioWritten } from './writtenAudio';

let fake: FakeBridge | undefined;
afterEach(() => fake?.remove());

const headers = (i: number) =>
  Object.fromEntries(
    Object.entries(fake!.calls[i].options!.headers!).map(([k, v]) => [k, decodeURIComponent(v)]),
  );

describe('importing sound', () => {
  test('the proposal is numbered against the taken paths, and the stored path is remembered for that track', async () => {
    fake = installFakeBridge(() => 'Audio/Take (3).wav');
    const bytes = Uint8Array.of(1, 2);
    const stored = await importAudioFile('/w/Film', 'Take.WAV', bytes, ['', 'AUDIO/take.wav'], 't1');
    expect(fake.calls[0].command).toBe('import_asset');
    expect(fake.calls[0].args).toBe(bytes);
    expect(headers(0)).toEqual({ 'x-dir': '/w/Film', 'x-rel': 'Audio/Take (2).wav' });
    expect(stored).toBe('Audio/Take (3).wav');
    expect(isAudioWritten('/W/FILM', 'audio/take (3).WAV', 't1')).toBe(true);
    expect(isAudioWritten('/w/Film', 'Audio/Take (3).wav', 't2')).toBe(false);
  });

  test('a host failure rejects with its text and records nothing', async () => {
    fake = installFakeBridge(() => {
      throw 'The project folder does not exist: /w/Gone';
    });
    await expect(importAudioFile('/w/Gone', 'a.wav', Uint8Array.of(1), [], 't1')).rejects.toBe(
      'The project folder does not exist: /w/Gone',
    );
    expect(isAudioWritten('/w/Gone', 'Audio/a.wav', 't1')).toBe(false);
  });

  test('a second file of one name in a batch is proposed with the number 2', () => {
    const project = {
      ...createProject('Film', 30, '16:9'),
      audioTracks: [
        { id: 'old', fileName: 'Intro.wav', durationSec: 1, relPath: 'Audio/Intro.wav' },
        { id: 'n1', fileName: 'Take.wav', durationSec: 1 },
        { id: 'n2', fileName: 'Take.wav', durationSec: 1 },
      ],
    };
    expect(importTakenPaths(project, () => null, 'n2', ['Audio/Take.wav'])).toEqual([
      'Audio/Intro.wav',
      'Audio/Take.wav',
      'Audio/Take.wav',
    ]);
  });

  test('the project takes the engine tracks in order with stored, earlier or no paths, and gain only when not 0', () => {
    const engine = [
      { id: 'a', fileName: 'a.wav', durationSec: 1, muted: false, gainDb: 0 },
      { id: 'b', fileName: 'b.wav', durationSec: 2, muted: true, gainDb: -3 },
      { id: 'c', fileName: 'c.wav', durationSec: 3, muted: false, gainDb: 0 },
    ];
    expect(
      tracksAfterImport(
        engine,
        [{ id: 'a', fileName: 'a.wav', durationSec: 1, relPath: 'Audio/a.wav' }],
        new Map([['b', 'Audio/b (2).wav']]),
      ),
    ).toEqual([
      { id: 'a', fileName: 'a.wav', durationSec: 1, muted: false, relPath: 'Audio/a.wav' },
      { id: 'b', fileName: 'b.wav', durationSec: 2, muted: true, relPath: 'Audio/b (2).wav', gainDb: -3 },
      { id: 'c', fileName: 'c.wav', durationSec: 3, muted: false },
    ]);
  });
});

describe('importing reference pictures', () => {
  test.each([
    ['data:image/jpeg;base64,AQID', 'shot 1.JPEG', 'Refs/shot 1.jpg'],
    ['DATA:IMAGE/WEBP;BASE64,AQID', undefined, 'Refs/k1_ref.webp'],
    ['data:image/tiff;base64,AQID', 'scan.tif', 'Refs/scan.png'],
  ])('%s named %j goes to %s', async (url, name, path) => {
    fake = installFakeBridge(() => 'Refs/stored-0011223344556677.png');
    await importRefImage('/w/Film', url, name, 'k1');
    expect(headers(0)).toEqual({ 'x-dir': '/w/Film', 'x-rel': path });
    expect(Array.from(fake.calls[0].args as Uint8Array)).toEqual([1, 2, 3]);
  });

  test.each(['data:text/plain;base64,AQID', 'data:image/png,raw', 'https://example.com/a.png'])(
    '%s is not imported',
    async (url) => {
      fake = installFakeBridge();
      await importRefImage('/w/Film', url, 'a.png', 'k1');
      expect(fake.calls).toEqual([]);
      expect(refImportFile(url, 'a.png', 'k1')).toBeNull();
    },
  );
});
