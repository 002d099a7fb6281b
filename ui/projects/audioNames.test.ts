import { describe, expect, test } from 'vitest';
import { createProject } from '../model/records';
import type { AudioTrack } from '../model/timelineRecords';
import {
  assignAudioPaths,
  audioRelPathFor,
  audioRelPaths,
  isKnownAudioName,
  isProjectAudioPath,
  legacyAudioPath,
} from './audioNames';
import { safeFileStem } from './fileNames';

describe('sound file names', () => {
  test.each([
    ['Theme Song.WAV', [], 'Audio/Theme Song.wav'],
    ['Theme Song.WAV', ['audio/theme song.wav'], 'Audio/Theme Song (2).wav'],
    ['theme song.wav', ['audio/theme song.wav', 'audio/theme song (2).wav'], 'Audio/theme song (3).wav'],
    ['clip.xyz', [], 'Audio/clip.bin'],
    ['notes.xyz', [], 'Audio/notes.bin'],
    ['noext', [], 'Audio/noext.bin'],
    ['take.2.M4A', [], 'Audio/take.2.m4a'],
    ['x.M-P3', [], 'Audio/x.mp3'],
    ['.wav', [], 'Audio/audio.wav'],
    ['a<b>:c?.mp3', [], 'Audio/abc.mp3'],
    ['C:\\Music\\Song.flac', [], 'Audio/Song.flac'],
    ['..weird...name...ogg', [], 'Audio/.weird.name.ogg'],
  ])('%s with %j taken is proposed as %s', (fileName, taken, path) => {
    expect(audioRelPathFor(fileName, new Set(taken))).toBe(path);
  });

  test('the proposal joins the taken names', () => {
    const taken = new Set<string>();
    expect([audioRelPathFor('A.wav', taken), audioRelPathFor('a.WAV', taken)]).toEqual([
      'Audio/A.wav',
      'Audio/a (2).wav',
    ]);
    expect(taken).toEqual(new Set(['audio/a.wav', 'audio/a (2).wav']));
  });

  test.each([
    ['  Long ', 'Long'],
    ['name. . .png', 'name'],
    ['tab\there.png', 'tabhere'],
    ['x'.repeat(70), 'x'.repeat(60)],
    [`${'x'.repeat(59)}😀.png`, 'x'.repeat(59)],
    ['', 'fallback'],
    ['...', 'fallback'],
  ])('safeFileStem of %j is %j', (name, stem) => {
    expect(safeFileStem(name, 'fallback')).toBe(stem);
  });

  test.each([
    ['Audio/x.wav', true],
    ['audio/Sub/x.wav', true],
    ['AUDIO/x', true],
    ['', false],
    [undefined, false],
    ['Audio/../x.wav', false],
    ['Pages/x.wav', false],
    ['Audio\\x.wav', false],
    ['Audio/0f8fad5b-d9cb-469f-a165-70867728950e.wav', false],
    ['audio/0F8FAD5B-D9CB-469F-A165-70867728950E.MP3', false],
    ['Audio/0f8fad5b-d9cb-469f-a165-70867728950e (2).wav', true],
  ])('isProjectAudioPath(%j) is %s', (path, kept) => {
    expect(isProjectAudioPath(path)).toBe(kept);
  });

  test.each([
    ['t1', 'Song.WAV', 'Audio/t1.wav'],
    ['t1', 'Song', 'Audio/t1.bin'],
  ])('legacyAudioPath(%s, %s) is %s', (id, name, path) => {
    expect(legacyAudioPath(id, name)).toBe(path);
  });

  test.each([
    ['take.WAV', true],
    ['take.bin', false],
    ['take', false],
    ['take.txt', false],
    ['a..b.wav', false],
  ])('isKnownAudioName(%s) is %s', (name, known) => {
    expect(isKnownAudioName(name)).toBe(known);
  });
});

describe('sound paths of a save', () => {
  const uuidPath = 'Audio/0f8fad5b-d9cb-469f-a165-70867728950e.wav';
  const tracks: AudioTrack[] = [
    { id: 'a', fileName: 'Theme.wav', durationSec: 1 },
    { id: 'b', fileName: 'x.wav', durationSec: 1, relPath: 'audio/theme.WAV' },
    { id: 'c', fileName: 'Theme.wav', durationSec: 1, relPath: uuidPath },
    { id: 'd', fileName: 'Theme.wav', durationSec: 1, relPath: 'Refs/elsewhere.wav' },
  ];
  const project = { ...createProject('Film', 30, '16:9'), audioTracks: tracks };

  test('kept paths reserve their names; others are named after their files in track order', () => {
    const loaded = (id: string) => (id === 'c' ? new Uint8Array(1) : null);
    const { manifestProject, tracks: named } = assignAudioPaths(project, loaded);
    expect(named.map((t) => t.relPath)).toEqual([
      'Audio/Theme (2).wav',
      'audio/theme.WAV',
      'Audio/Theme (3).wav',
      'Audio/Theme (4).wav',
    ]);
    expect(manifestProject.audioTracks).toBe(named);
    expect(project.audioTracks).toBe(tracks);
    expect(tracks[0]).not.toHaveProperty('relPath');
  });

  test('a track-id name stays while its sound is not loaded', () => {
    expect(audioRelPaths(project, () => null)[2]).toBe(uuidPath);
  });

  test('a project without tracks is answered as it is', () => {
    const empty = createProject('Film', 30, '16:9');
    expect(assignAudioPaths(empty, () => null)).toEqual({ manifestProject: empty, tracks: [] });
  });
});
