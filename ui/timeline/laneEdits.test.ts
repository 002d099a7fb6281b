import { describe, expect, test } from 'vitest';
import {
  bladeTime,
  dragInOut,
  formatGainDb,
  inOutExtent,
  isAudioFile,
  markIn,
  markOut,
  moveTarget,
  parseGainText,
  toAudioTrackRecord,
} from './laneEdits';
import { cutBlocks } from './timelineLayout';

describe('In and Out', () => {
  test.each([
    ['B sets In on a frame', () => markIn(undefined, 1.01, 24), { inSec: 1 }],
    ['B keeps a later Out', () => markIn({ outSec: 5 }, 2, 24), { inSec: 2, outSec: 5 }],
    ['B after the Out drops it', () => markIn({ outSec: 5 }, 6, 24), { inSec: 6 }],
    ['N sets Out', () => markOut(undefined, 3, 24), { outSec: 3 }],
    ['N keeps an earlier In', () => markOut({ inSec: 1 }, 3, 24), { inSec: 1, outSec: 3 }],
    ['N before the In drops it', () => markOut({ inSec: 4 }, 3, 24), { outSec: 3 }],
    ['N at 0 is ignored', () => markOut({ inSec: 1 }, 0, 24), null],
    ['N within half a frame of 0 is ignored', () => markOut(undefined, 0.01, 24), null],
  ])('%s', (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });

  test('dragging a handle keeps the ends a frame apart and the other end as it was', () => {
    expect(dragInOut('in', 9, { inSec: 1, outSec: 4 }, 10, 25)).toEqual({ inSec: 3.96, outSec: 4 });
    expect(dragInOut('in', -2, { outSec: 4 }, 10, 25)).toEqual({ inSec: 0, outSec: 4 });
    expect(dragInOut('in', 2, undefined, 10, 25)).toEqual({ inSec: 2 });
    expect(dragInOut('out', 0, { inSec: 1 }, 10, 25)).toEqual({ inSec: 1, outSec: 1.04 });
    expect(dragInOut('out', 6.013, undefined, 10, 25)).toEqual({ outSec: 6 });
  });

  test('the bar runs from In or 0 to Out or the total, and is absent when empty', () => {
    expect(inOutExtent(undefined, 10)).toBeNull();
    expect(inOutExtent({ inSec: 2 }, 10)).toEqual({ start: 2, end: 10 });
    expect(inOutExtent({ outSec: 3 }, 10)).toEqual({ start: 0, end: 3 });
    expect(inOutExtent({ inSec: 12 }, 10)).toBeNull();
  });
});

describe('cut lane gestures', () => {
  const { blocks } = cutBlocks(
    [1, 2, 3, 4].map((n) => ({ id: `c${n}`, cutNo: n, status: 'TODO' as const, durationSec: 1 })),
    24,
  );
  test.each([
    [5 / 80, 2, 'within 8 px: the playhead'],
    [20 / 80, 0, 'beyond: the pointer'],
  ])('the blade %s s from the playhead cuts at %s', (offset, _unused, _name) => {
    const playhead = 1.5;
    const at = bladeTime(playhead + offset, playhead, 80);
    expect(at).toBe(offset * 80 <= 8 ? playhead : playhead + offset);
  });

  test('a move-drag targets the block under the pointer other than the pressed one', () => {
    expect(moveTarget(blocks, 3 * 80 + 5, 80, 0)).toBe(3);
    expect(moveTarget(blocks, 80, 80, 0)).toBe(1); // left edge included
    expect(moveTarget(blocks, 40, 80, 0)).toBeNull(); // over itself
    expect(moveTarget(blocks, 4 * 80, 80, 0)).toBeNull(); // beyond the last
  });
});

describe('sound files and gains', () => {
  test.each([
    [{ name: 'take.MP3', type: '' }, true],
    [{ name: 'take.mp3', type: '' }, true],
    [{ name: 'voice', type: 'audio/x-custom' }, true],
    [{ name: 'notes.txt', type: 'text/plain' }, false],
    [{ name: 'mp3', type: '' }, false],
  ])('%o is sound: %s', (file, expected) => {
    expect(isAudioFile(file)).toBe(expected);
  });

  test.each([
    ['-30', -24],
    ['+3.5dB', 3.5],
    ['abc', null],
    ['  -1.234 ', -1.23],
    ['12x.5', 12.5],
  ])('typing %s gives %s', (text, db) => {
    expect(parseGainText(text)).toBe(db);
  });

  test('the gain field and track records', () => {
    expect([0, -3.5, 12].map(formatGainDb)).toEqual(['+0.00dB', '-3.50dB', '+12.00dB']);
    const base = { id: 'a', fileName: 'a.wav', durationSec: 2, muted: false };
    expect(toAudioTrackRecord({ ...base, gainDb: 0 })).toEqual(base);
    expect(toAudioTrackRecord({ ...base, gainDb: -6 })).toEqual({ ...base, gainDb: -6 });
  });
});
