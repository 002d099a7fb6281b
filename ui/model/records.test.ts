import { describe, expect, it } from 'vitest';
import {
  createCut,
  createPage,
  createProject,
  cutDuration,
  cutLabel,
  cutNumbers,
  findCutAt,
  isValidFps,
  normalizeFps,
  replaceCut,
  slotKey,
  slotOfCut,
  sortCuts,
  type Cut,
  type Project,
} from './records';

function projectWithPages(n: number): Project {
  const p = createProject('Test', 24, '16:9');
  const pages = Array.from({ length: n }, (_, i) => createPage(i));
  return { ...p, sheet: { template: 'jp5', pages } };
}

describe('cut durations', () => {
  it.each([
    ['start 10, end 10', { start: 10, end: 10 }, 24, { frames: 1, seconds: 1 / 24, manual: false }],
    ['start 1, end 48 at 24', { start: 1, end: 48 }, 24, { frames: 48, seconds: 2, manual: false }],
    ['2 s at 23.976', { durationSec: 2 }, 23.976, { frames: 48, seconds: 2, manual: true }],
    ['0 s', { durationSec: 0 }, 24, { frames: 0, seconds: 0, manual: true }],
    [
      'start/end win over seconds',
      { start: 1, end: 24, durationSec: 5 },
      24,
      { frames: 24, seconds: 1, manual: false },
    ],
  ])('%s', (_name, timing, fps, expected) => {
    expect(cutDuration(timing, fps)).toEqual(expected);
  });

  it('is none without timing', () => {
    expect(cutDuration(createCut('p', 0), 24)).toBeNull();
  });
});

describe('cut numbers', () => {
  it.each([
    [7, 'CUT007'],
    [42, 'CUT042'],
    [1000, 'CUT1000'],
    [1234, 'CUT1234'],
  ])('cutLabel(%i) is %s', (n, label) => expect(cutLabel(n)).toBe(label));

  it('numbers cuts by their position in cut order', () => {
    const p = projectWithPages(2);
    const a = createCut(p.sheet.pages[1].id, 0);
    const b = createCut(p.sheet.pages[0].id, 3);
    const q = replaceCut(replaceCut(p, a.id, a), b.id, b);
    expect(q.cuts.map((c) => c.id)).toEqual([b.id, a.id]);
    expect(cutNumbers(q).get(a.id)).toBe(2);
  });
});

describe('cut order and slots', () => {
  it('sorts by page index then row, cuts of unknown pages last, stable', () => {
    const p = projectWithPages(2);
    const [p0, p1] = p.sheet.pages;
    const lost1: Cut = { ...createCut('gone', 0), id: 'lost1' };
    const lost2: Cut = { ...createCut('gone', 0), id: 'lost2' };
    const c1 = createCut(p1.id, 0);
    const c0 = createCut(p0.id, 4);
    const c00 = createCut(p0.id, 1);
    expect(sortCuts([lost1, c1, lost2, c0, c00], p.sheet.pages).map((c) => c.id)).toEqual([
      c00.id,
      c0.id,
      c1.id,
      'lost1',
      'lost2',
    ]);
  });

  it('puts a cut on the third page, row 4, in slot 14 and a cut of a removed page in -1', () => {
    const p = projectWithPages(3);
    expect(slotOfCut(p, createCut(p.sheet.pages[2].id, 4))).toBe(14);
    expect(slotOfCut(p, createCut('removed', 1))).toBe(-1);
    expect(slotKey('abc', 3)).toBe('abc:3');
  });

  it('replaceCut with null removes, with a new record adds it in cut order, with a moved record moves it', () => {
    const p = projectWithPages(1);
    const pid = p.sheet.pages[0].id;
    const a = createCut(pid, 2);
    const b = createCut(pid, 0);
    let q = replaceCut(replaceCut(p, a.id, a), b.id, b);
    expect(q.cuts.map((c) => c.row)).toEqual([0, 2]);
    q = replaceCut(q, b.id, { ...b, row: 4 });
    expect(q.cuts.map((c) => c.id)).toEqual([a.id, b.id]);
    expect(findCutAt(q, pid, 4)?.id).toBe(b.id);
    q = replaceCut(q, a.id, null);
    expect(q.cuts.map((c) => c.id)).toEqual([b.id]);
    expect(p.cuts).toEqual([]);
  });
});

describe('new records', () => {
  it('names the first layer of a new page "Layer 1" and makes version-4 ids', () => {
    const page = createPage(3);
    expect(page.index).toBe(3);
    expect(page.layers).toEqual([{ id: expect.any(String), name: 'Layer 1', visible: true, opacity: 100 }]);
    expect(page.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('makes a project with its fields in order and resolution 8', () => {
    const p = createProject('Film', 23.976, '2.39:1');
    expect(Object.keys(p)).toEqual([
      'formatVersion',
      'templateVersion',
      'resolutionK',
      'name',
      'fps',
      'aspectRatio',
      'sheet',
      'cuts',
      'showSound',
      'createdAt',
    ]);
    expect(p).toMatchObject({
      formatVersion: 3,
      templateVersion: 1,
      resolutionK: 8,
      fps: 23.976,
      showSound: false,
    });
    expect(p.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('accepts frame rates from 1 to 240 only, so a project reopens with the rate it was made with', () => {
    for (const fps of [1, 23.976, 240]) expect(isValidFps(fps)).toBe(true);
    for (const fps of [0.5, 0, -1, 240.01, Number.NaN, Number.POSITIVE_INFINITY]) {
      expect(isValidFps(fps)).toBe(false);
      expect(() => createProject('x', fps, '16:9')).toThrow('frame rate out of range');
    }
    expect(normalizeFps(0.5)).toBe(30);
    expect(normalizeFps('24')).toBe(30);
    expect(normalizeFps(59.94)).toBe(59.94);
  });
});
