import { describe, expect, test } from 'vitest';
import type { Cut } from '../model/records';
import { frameOrderOk, parseFrameNumber, rowAtY, summaryMode, thumbSize, totalFrames } from './shotListModel';

const cut = (fields: Partial<Cut>): Cut => ({
  id: 'c',
  pageId: 'p',
  row: 0,
  status: 'TODO',
  origin: 'manual',
  ...fields,
});

describe('shot list rules', () => {
  test.each([
    ['', undefined],
    ['   ', undefined],
    ['12', 12],
    ['12.7', 12],
    ['-5', 0],
    ['abc', 0],
    ['1e999', 0],
  ])('frame text %j reads as %j', (text, expected) => {
    expect(parseFrameNumber(text)).toBe(expected);
  });

  test.each([
    [{ start: 10, end: 20 }, 'end', '9', false],
    [{ start: 10, end: 20 }, 'end', '10', true],
    [{ start: 10, end: 20 }, 'start', '21', false],
    [{ start: 10, end: 20 }, 'start', '', true],
    [{ start: 10 }, 'end', '3', false],
    [{ end: 5 }, 'start', '6', false],
    [{ end: 5 }, 'start', '-4', true],
    [{}, 'end', '3', true],
  ] as const)('with %o, %s = %j keeps the order: %s', (fields, field, text, ok) => {
    expect(frameOrderOk(cut(fields), field, text)).toBe(ok);
  });

  test('totals count every timed cut and skip untimed ones', () => {
    const cuts = [cut({ start: 10, end: 33 }), cut({ durationSec: 2 }), cut({})];
    expect(totalFrames(cuts, 24)).toBe(24 + 48);
  });

  test('frames are summarised as time code; the other modes stay', () => {
    expect(summaryMode('frames')).toBe('tc');
    expect(summaryMode('tc')).toBe('tc');
    expect(summaryMode('secf')).toBe('secf');
  });

  test('the thumbnail follows the picture cell shape', () => {
    const wide = thumbSize('16:9', 8);
    const scope = thumbSize('2.39:1', 8);
    expect(wide.w).toBe(112);
    expect(wide.h).toBeCloseTo(63, 0);
    expect(scope.h).toBeLessThan(wide.h);
  });

  test('rows are found by their vertical extent', () => {
    const rows = [
      { top: 0, bottom: 40 },
      { top: 40, bottom: 80 },
    ];
    expect(rowAtY(rows, 39)).toBe(0);
    expect(rowAtY(rows, 40)).toBe(1);
    expect(rowAtY(rows, 80)).toBeNull();
    expect(rowAtY(rows, -1)).toBeNull();
  });
});
