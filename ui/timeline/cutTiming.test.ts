import { describe, expect, test } from 'vitest';
import type { Cut, Project } from '../model/records';
import { UndoManager } from '../model/undo';
import { createLengthEditor, cutWithLength, lengthMergeMs, splitParts } from './cutTiming';

const cut = (timing: Partial<Cut>): Cut => ({
  id: 'c',
  pageId: 'p',
  row: 0,
  status: 'TODO',
  origin: 'manual',
  ...timing,
});

describe('cut lengths', () => {
  test.each([
    ['frames at 24 fps to 1.02 s', { start: 10, end: 20 }, 1.02, { start: 10, end: 33 }],
    ['frames to nothing: 0.1 s is 2 frames', { start: 10, end: 20 }, 0, { start: 10, end: 11 }],
    ['seconds to nothing: exactly 0.1 s', { durationSec: 3 }, -1, { durationSec: 0.1 }],
    ['untimed gets seconds', {}, 1.234, { durationSec: 1.234 }],
  ])('%s', (_name, timing, seconds, expected) => {
    expect(cutWithLength(cut(timing), seconds, 24)).toEqual(cut(expected));
  });
});

describe('split parts', () => {
  test.each([
    ['an untimed cut at 0.5 s', {}, 0.5, { durationSec: 0.5 }, 1.5],
    ['a 24-frame cut at 0.5 s', { start: 1, end: 24 }, 0.5, { start: 1, end: 12 }, 0.5],
    ['at 0 s: the first part is 0.1 s', { durationSec: 2 }, 0, { durationSec: 0.1 }, 1.9],
    ['0.05 s before the end: the rest is 0.1 s', { durationSec: 2 }, 1.95, { durationSec: 1.9 }, 0.1],
    // Frames of the first part are whole; the rest keeps exactly what the first part lost.
    [
      'a 25-frame cut at 0.51 s keeps the total',
      { start: 0, end: 24 },
      0.51,
      { start: 0, end: 11 },
      25 / 24 - 12 / 24,
    ],
  ])('%s', (_name, timing, at, first, second) => {
    const parts = splitParts(cut(timing), at, 24)!;
    expect(parts.first).toEqual(cut(first));
    expect(parts.secondSec).toBeCloseTo(second, 12);
  });

  test('a cut of 0.15 s cannot be split', () => {
    expect(splitParts(cut({ durationSec: 0.15 }), 0.07, 24)).toBeNull();
    expect(splitParts(cut({ start: 0, end: 2 }), 0.05, 24)).toBeNull(); // 3 frames: 0.125 s
  });
});

describe('length edits and undo', () => {
  function setup() {
    let project = {
      fps: 24,
      cuts: [cut({ id: 'a', durationSec: 2 }), cut({ id: 'b', pageId: 'p', row: 1, durationSec: 2 })],
      sheet: { pages: [{ id: 'p', index: 0 }] },
    } as unknown as Project;
    let now = 0;
    const undo = new UndoManager();
    const edit = createLengthEditor({
      project: () => project,
      commit: (next) => (project = next),
      undo,
      now: () => now,
    });
    return {
      edit,
      undo,
      length: (id: string) => project.cuts.find((c) => c.id === id)!.durationSec,
      tick: (ms: number) => (now += ms),
    };
  }

  test('a steady drag is one undo step; a pause of 1.5 s starts another', async () => {
    const { edit, undo, length, tick } = setup();
    for (let i = 1; i <= 30; i += 1) {
      edit('a', 2 + i * 0.1);
      tick(100);
    }
    expect(length('a')).toBeCloseTo(5, 9);
    tick(lengthMergeMs);
    edit('a', 6);
    await undo.undo();
    expect(length('a')).toBeCloseTo(5, 9);
    await undo.undo();
    expect(length('a')).toBe(2);
    expect(undo.canUndo).toBe(false);
    await undo.redo();
    expect(length('a')).toBeCloseTo(5, 9);
  });

  test('edits of another cut, or after a save, start a new step; an unchanged length pushes nothing', async () => {
    const { edit, undo, length } = setup();
    edit('a', 3);
    edit('b', 3);
    edit('b', 3);
    undo.markSaved(undo.savePoint());
    edit('b', 4);
    await undo.undo();
    expect(length('b')).toBe(3);
    await undo.undo();
    expect(length('b')).toBe(2);
    expect(length('a')).toBe(3);
  });
});
