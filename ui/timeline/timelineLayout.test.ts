import { describe, expect, test } from 'vitest';
import type { VideoCut } from '../model/timelineRecords';
import {
  axisWidth,
  blockAtTime,
  cutBlocks,
  followScroll,
  monitorHeight,
  monitorZoomStep,
  pointerTime,
  readMonitorRatio,
  readSnap,
  rulerStep,
  snapTime,
  timelineScale,
  timelineSpan,
} from './timelineLayout';

const cut = (id: string, timing: Partial<VideoCut> = {}): VideoCut => ({
  id,
  cutNo: 1,
  status: 'TODO',
  ...timing,
});

describe('cut blocks, span and scale', () => {
  test('cuts lie end to end; untimed cuts take 2 s; start/end win over seconds', () => {
    const { blocks, total } = cutBlocks(
      [cut('a', { start: 1, end: 24 }), cut('b'), cut('c', { durationSec: 0.5 })],
      24,
    );
    expect(blocks.map((b) => [b.cut.id, b.start, b.length])).toEqual([
      ['a', 0, 1],
      ['b', 1, 2],
      ['c', 3, 0.5],
    ]);
    expect(total).toBe(3.5);
    expect(blockAtTime(blocks, 1)!.cut.id).toBe('b');
    expect(blockAtTime(blocks, 0.999)!.cut.id).toBe('a');
    expect(blockAtTime(blocks, 99)!.cut.id).toBe('c');
    expect(blockAtTime([], 0)).toBeNull();
  });

  test.each([
    // span, zoom, px/s, axis px
    [10, 1, 80, 800],
    [600, 1, 50, 30000],
    [600, 8, 50, 30000],
    [600, 0.5, 40, 24000],
    [7200, 1, 8, 57600], // the factor never drops below 0.1
  ])('span %s s at zoom %s gives %s px/s and an axis of %s px', (span, zoom, scale, width) => {
    expect(timelineScale(zoom, span)).toBeCloseTo(scale, 9);
    expect(axisWidth(span, timelineScale(zoom, span))).toBe(width);
  });

  test('the span is the longest of sound, cuts and 10 s', () => {
    expect(timelineSpan(0, 0)).toBe(10);
    expect(timelineSpan(12, 30)).toBe(30);
    expect(timelineSpan(45, 30)).toBe(45);
  });

  test.each([
    [80, 1],
    [8, 10],
    [200, 0.5],
    [0.1, 300],
  ])('ruler step at %s px/s is %s s', (scale, step) => {
    expect(rulerStep(scale)).toBe(step);
  });

  test('pointer times stay within the span', () => {
    expect(pointerTime(-5, 80, 10)).toBe(0);
    expect(pointerTime(400, 80, 10)).toBe(5);
    expect(pointerTime(9000, 80, 10)).toBe(10);
  });
});

describe('snapping', () => {
  const { blocks } = cutBlocks([cut('a', { durationSec: 2 }), cut('b', { durationSec: 2 })], 24);
  test.each([
    [2.1, 2], // 8 px from the end of a, within 12 px
    [2.2, 2.2], // 16 px away
    [3.05, 3], // the marker
    [0.1, 0], // the first block's start
  ])('%s s snaps to %s s at 80 px/s', (sec, snapped) => {
    expect(snapTime(sec, blocks, [{ id: 'm', timeSec: 3 }], 80)).toBe(snapped);
  });
});

describe('the monitor and the view settings', () => {
  test.each([
    [null, 0.72, 210],
    [300, 0.9, 120],
    [1000, 0.72, 720],
    [1000, 0.9, 760],
  ])('a view %s px high with ratio %s has a monitor of %s px', (h, ratio, px) => {
    expect(monitorHeight(h, ratio)).toBe(px);
  });

  test.each([
    ['0.5', 0.5],
    ['0.95', 0.72],
    ['0.1', 0.72],
    ['abc', 0.72],
    [null, 0.72],
  ])('a stored ratio %s reads as %s', (stored, ratio) => {
    expect(readMonitorRatio(() => ({ getItem: () => stored, setItem: () => undefined }))).toBe(ratio);
  });

  test('snapping is on unless "0" is stored, and on when storage fails', () => {
    const stored = (v: string | null) => () => ({ getItem: () => v, setItem: () => undefined });
    expect(readSnap(stored('0'))).toBe(false);
    expect(readSnap(stored('1'))).toBe(true);
    expect(readSnap(stored(null))).toBe(true);
    expect(
      readSnap(() => {
        throw new Error('denied');
      }),
    ).toBe(true);
  });

  test('the monitor zooms by 1.1 per wheel step within 0.2 to 8', () => {
    expect(monitorZoomStep(1, 1)).toBeCloseTo(1.1, 12);
    expect(monitorZoomStep(7.9, 1)).toBe(8);
    expect(monitorZoomStep(0.21, -1)).toBe(0.2);
  });

  test('following the playhead scrolls only near or past the edges', () => {
    expect(followScroll(500, 0, 1000)).toBeNull();
    expect(followScroll(970, 0, 1000)).toBe(470);
    expect(followScroll(100, 500, 1000)).toBe(0);
  });
});
