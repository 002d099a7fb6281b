import { describe, expect, test } from 'vitest';
import type { Project } from '../../model/records';
import { publishedTracks, withInOut } from './useTimelineRoot';

describe('the project records the timeline publishes', () => {
  test('tracks keep their stored paths, and a track whose sound could not be read stays referenced', () => {
    const previous = [
      { id: 'a', fileName: 'a.wav', durationSec: 1, relPath: 'Audio/a.wav' },
      { id: 'gone', fileName: 'b.wav', durationSec: 1, relPath: 'Audio/b.wav' },
      { id: 'broken', fileName: 'c.wav', durationSec: 1, relPath: 'Audio/c.wav' },
    ];
    const list = [{ id: 'a', fileName: 'a.wav', durationSec: 1, muted: true, gainDb: -3 }];
    expect(publishedTracks(list, previous, ['Audio/c.wav'])).toEqual([
      { id: 'a', fileName: 'a.wav', durationSec: 1, muted: true, gainDb: -3, relPath: 'Audio/a.wav' },
      previous[2],
    ]);
  });

  test.each([
    [{ inSec: 1 }, { inSec: 1 }],
    [{ outSec: 2 }, { outSec: 2 }],
    [{}, undefined],
    [null, undefined],
  ])('an In/Out of %o is stored as %o', (range, stored) => {
    const project = { name: 'P', inOut: { inSec: 9, outSec: 10 } } as unknown as Project;
    expect(withInOut(project, range).inOut).toEqual(stored);
    expect('inOut' in withInOut(project, range)).toBe(stored !== undefined);
  });
});
