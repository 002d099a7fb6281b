import { describe, expect, it } from 'vitest';
import type { RowInk } from './ink';
import { createCut, createPage, createProject, type Cut, type Page, type Project } from './records';
import {
  invertPlan,
  isEmptyPlan,
  lastUsedSlot,
  mapSlot,
  planInsertEmpty,
  planMoveInsert,
  planRemoveEmpty,
  planRemoveEmptyChecked,
  planSwap,
  remapCuts,
  type RowPlan,
} from './rowPlan';

const moves = (...pairs: [number, number][]) => pairs.map(([from, to]) => ({ from, to }));

function pages(n: number): Page[] {
  return Array.from({ length: n }, (_, i) => createPage(i));
}

function project(n: number, cuts: (pages: Page[]) => Cut[] = () => []): Project {
  const p = createProject('T', 24, '16:9');
  const list = pages(n);
  return { ...p, sheet: { template: 'jp5', pages: list }, cuts: cuts(list) };
}

function noInk(hiddenInk = false, inkUsed = false): RowInk {
  return {
    inkUsed,
    ink: { picture: inkUsed, scene: false, action: false, dialogue: false, dur: false },
    ...(hiddenInk ? { hiddenInk } : {}),
  };
}

describe('row plan constructors', () => {
  it.each<[string, RowPlan, Partial<RowPlan>]>([
    ['move down', planMoveInsert(2, 5), { temp: { from: 2, to: 5 }, chain: moves([3, 2], [4, 3], [5, 4]) }],
    ['move up', planMoveInsert(5, 2), { temp: { from: 5, to: 2 }, chain: moves([4, 5], [3, 4], [2, 3]) }],
    ['move in place', planMoveInsert(3, 3), { temp: null, chain: [] }],
    ['swap', planSwap(1, 7), { temp: { from: 1, to: 7 }, chain: moves([7, 1]) }],
    ['swap in place', planSwap(4, 4), { temp: null, chain: [] }],
    [
      'insert empty inside the pages',
      planInsertEmpty(3, 6, 2),
      { params: { a: 3, b: 6 }, chain: moves([6, 7], [5, 6], [4, 5], [3, 4]), clear: [3], appendPage: false },
    ],
    [
      'insert empty with the last slot used appends a page',
      planInsertEmpty(3, 9, 2),
      { chain: moves([9, 10], [8, 9], [7, 8], [6, 7], [5, 6], [4, 5], [3, 4]), clear: [3], appendPage: true },
    ],
    [
      'insert empty after the last used row',
      planInsertEmpty(7, 4, 2),
      { chain: [], clear: [], appendPage: false },
    ],
    [
      'remove empty at the last used row',
      planRemoveEmpty(3, 3),
      { params: { a: 3, b: 2 }, chain: [], clear: [] },
    ],
    [
      'remove empty',
      planRemoveEmpty(3, 8),
      {
        kind: 'removeEmpty',
        params: { a: 3, b: 7 },
        chain: moves([4, 3], [5, 4], [6, 5], [7, 6], [8, 7]),
        clear: [8],
      },
    ],
  ])('%s', (_name, plan, expected) => {
    expect(plan).toMatchObject(expected);
  });

  it('refuses negative slots', () => {
    expect(() => planMoveInsert(-1, 2)).toThrow('slot index must be >= 0');
    expect(() => planSwap(0, -3)).toThrow('slot index must be >= 0');
    expect(() => planInsertEmpty(-1, 4, 1)).toThrow('slot index must be >= 0');
    expect(() => planRemoveEmpty(-2, 4)).toThrow('slot index must be >= 0');
  });

  it('knows the empty plans the root skips', () => {
    expect(isEmptyPlan(planInsertEmpty(7, 4, 2))).toBe(true);
    expect(isEmptyPlan(planRemoveEmpty(3, 3))).toBe(true);
    expect(isEmptyPlan(planSwap(2, 2))).toBe(true);
    expect(isEmptyPlan(planSwap(2, 3))).toBe(false);
  });
});

describe('mapping slots through plans', () => {
  it.each<[string, RowPlan, [number, number][]]>([
    [
      'move down 2 → 5',
      planMoveInsert(2, 5),
      [
        [2, 5],
        [3, 2],
        [4, 3],
        [5, 4],
        [6, 6],
        [1, 1],
      ],
    ],
    [
      'move up 5 → 2',
      planMoveInsert(5, 2),
      [
        [5, 2],
        [2, 3],
        [4, 5],
        [6, 6],
        [1, 1],
      ],
    ],
    [
      'across the page boundary',
      planMoveInsert(4, 5),
      [
        [4, 5],
        [5, 4],
      ],
    ],
    [
      'swap',
      planSwap(1, 7),
      [
        [1, 7],
        [7, 1],
        [4, 4],
      ],
    ],
    [
      'insert empty',
      planInsertEmpty(3, 9, 2),
      [
        [2, 2],
        [3, 4],
        [9, 10],
        [10, 10],
      ],
    ],
    [
      'remove empty',
      planRemoveEmpty(3, 8),
      [
        [3, 3],
        [4, 3],
        [8, 7],
        [9, 9],
      ],
    ],
  ])('%s', (_name, plan, cases) => {
    for (const [from, to] of cases) expect(mapSlot(plan, from), `slot ${from}`).toBe(to);
  });

  it.each<[string, RowPlan]>([
    ['move down', planMoveInsert(2, 5)],
    ['move up', planMoveInsert(9, 1)],
    ['swap', planSwap(0, 6)],
    ['insert empty', planInsertEmpty(3, 9, 2)],
    ['remove empty', planRemoveEmpty(3, 8)],
  ])('the inverse of %s takes every used row back', (_name, plan) => {
    const inverse = invertPlan(plan);
    const used = plan.kind === 'removeEmpty' ? [0, 1, 2, 4, 5, 6, 7, 8, 12] : [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];
    for (const slot of used) expect(mapSlot(inverse, mapSlot(plan, slot))).toBe(slot);
  });

  it('inverts insert and remove into each other, carrying the page flags', () => {
    const insert = planInsertEmpty(3, 9, 2);
    const back = invertPlan(insert);
    expect(back).toMatchObject({
      kind: 'removeEmpty',
      params: { a: 3, b: 9 },
      chain: moves([4, 3], [5, 4], [6, 5], [7, 6], [8, 7], [9, 8], [10, 9]),
      clear: [10],
      removeAppendedPage: true,
    });
    expect(invertPlan(back)).toMatchObject({
      kind: 'insertEmpty',
      chain: insert.chain,
      clear: [3],
      appendPage: true,
    });
    expect(invertPlan(planRemoveEmpty(3, 3))).toMatchObject({ chain: [], clear: [] });
  });
});

describe('moving cuts with a plan', () => {
  it('moves cuts across the page boundary, keeping ids and fields, in cut order', () => {
    const p = project(2, ([a, b]) => [
      { ...createCut(a.id, 4), scene: 'A' },
      { ...createCut(b.id, 0), scene: 'B' },
    ]);
    const [a, b] = p.sheet.pages;
    const cuts = remapCuts(p.cuts, p.sheet.pages, planMoveInsert(4, 5));
    expect(cuts.map((c) => [c.scene, c.pageId, c.row])).toEqual([
      ['B', a.id, 4],
      ['A', b.id, 0],
    ]);
    expect(cuts[1].id).toBe(p.cuts[0].id);
  });

  it('keeps one cut per row: a cut left on a row that another row moves onto gives way', () => {
    // A cut appeared on the opened row (slot 1) before the opening was undone.
    const p = project(1, ([a]) => [
      { ...createCut(a.id, 0), scene: 'A' },
      { ...createCut(a.id, 1), scene: 'phantom' },
      { ...createCut(a.id, 2), scene: 'B' },
      { ...createCut(a.id, 3), scene: 'C' },
    ]);
    const cuts = remapCuts(p.cuts, p.sheet.pages, invertPlan(planInsertEmpty(1, 2, 1)));
    expect(cuts.map((c) => [c.scene, c.row])).toEqual([
      ['A', 0],
      ['B', 1],
      ['C', 2],
    ]);
  });

  it('fails for a cut mapped past the last page', () => {
    const p = project(1, ([a]) => [createCut(a.id, 4)]);
    expect(() => remapCuts(p.cuts, p.sheet.pages, planInsertEmpty(4, 4, 1))).toThrow(
      `cut ${p.cuts[0].id} mapped to missing page (slot 5)`,
    );
  });
});

describe('last used slot and empty rows', () => {
  it('takes the larger of the used slots and the cuts', () => {
    const p = project(2, ([, b]) => [createCut(b.id, 1)]);
    expect(lastUsedSlot(p, [2, 3])).toBe(6);
    expect(lastUsedSlot(project(2), [2, 3])).toBe(3);
    expect(lastUsedSlot(project(2), [])).toBe(-1);
  });

  it('counts rows whose ink lies only on hidden layers', () => {
    const p = project(2);
    const [, b] = p.sheet.pages;
    const ink = (id: string) => (id === b.id ? [noInk(), noInk(), noInk(), noInk(true), noInk()] : null);
    expect(lastUsedSlot(p, [2], ink)).toBe(8);
  });

  it('so inserting an empty row moves a hidden drawing instead of overwriting it', () => {
    const p = project(2);
    const [a] = p.sheet.pages;
    const ink = (id: string) =>
      id === a.id ? [noInk(false, true), noInk(), noInk(true), noInk(), noInk()] : null;
    const plan = planInsertEmpty(0, lastUsedSlot(p, [0], ink), 2);
    expect(plan.chain).toEqual(moves([2, 3], [1, 2], [0, 1]));
  });

  it('refuses to close a row that holds a cut or any ink, hidden layers included', () => {
    const p = project(1, ([a]) => [createCut(a.id, 1)]);
    expect(() => planRemoveEmptyChecked(2, 6, noInk(true), null)).toThrow('row is not empty: slot 2');
    expect(() => planRemoveEmptyChecked(2, 6, noInk(false, true), null)).toThrow('row is not empty');
    expect(() => planRemoveEmptyChecked(1, 6, noInk(), p.cuts[0])).toThrow('row is not empty');
    expect(planRemoveEmptyChecked(2, 6, noInk(), null)).toEqual(planRemoveEmpty(2, 6));
  });
});
