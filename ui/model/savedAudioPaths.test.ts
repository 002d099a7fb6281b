import { describe, expect, test } from 'vitest';
import { createProject, type Project } from './records';
import type { AudioTrack } from './timelineRecords';
import { applySavedAudioPaths } from './savedAudioPaths';

function project(tracks?: AudioTrack[]): Project {
  const base = createProject('Film', 24, '16:9');
  return tracks ? { ...base, audioTracks: tracks } : base;
}

describe('applySavedAudioPaths', () => {
  const saved: AudioTrack[] = [
    { id: 'ta', fileName: 'x.wav', durationSec: 1, relPath: 'Audio/x.wav' },
    { id: 'ta', fileName: 'x.wav', durationSec: 1, relPath: 'Audio/x (2).wav' },
    { id: 'tb', fileName: 'y.wav', durationSec: 1, relPath: 'Audio/y.wav' },
  ];

  test('paths go to the tracks of the same id and file name, a repeated id by its occurrence', () => {
    const current = project([
      { id: 'tb', fileName: 'renamed.wav', durationSec: 1 },
      { id: 'ta', fileName: 'x.wav', durationSec: 1 },
      { id: 'tc', fileName: 'new.wav', durationSec: 1 },
      { id: 'ta', fileName: 'x.wav', durationSec: 1 },
    ]);
    expect(applySavedAudioPaths(current, saved).audioTracks!.map((t) => t.relPath)).toEqual([
      undefined,
      'Audio/x.wav',
      undefined,
      'Audio/x (2).wav',
    ]);
  });

  test('a project whose tracks already carry the paths is answered as it is', () => {
    const current = project(saved);
    expect(applySavedAudioPaths(current, saved)).toBe(current);
    const none = project();
    expect(applySavedAudioPaths(none, saved)).toBe(none);
  });
});
