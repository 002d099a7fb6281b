// Row plans: every edit that moves sheet rows (move, swap, open an empty row, close one) is
// first described as a small record of slot moves. Plans are values; one function maps a
// slot through a plan, another inverts it, and the inverse is again a plan. Carrying a plan
// out on pixels and cuts lives in rowPlanApply.ts.

import type { RowInk } from './ink';
import { rowHasContent } from './ink';
import { rowsPerPage, sortCuts, type Cut, type Page, type Project } from './records';

/** The kinds of row plan. */
export type RowPlanKind = 'moveInsert' | 'swap' | 'insertEmpty' | 'removeEmpty';

/** One band move from a slot to a slot. */
export interface SlotMove {
  from: number;
  to: number;
}

/** A row edit as slot moves: lift `temp`, run `chain` in order, write `temp`, clear `clear`. */
export interface RowPlan {
  kind: RowPlanKind;
  params: { a: number; b: number };
  chain: SlotMove[];
  temp: SlotMove | null;
  clear: number[];
  /** Append one page before the moves. */
  appendPage: boolean;
  /** After the moves, remove the last page when no cut lies on it. */
  removeAppendedPage: boolean;
}

/**
 * Pixels a plan destroys on one layer: the rows from `y` down of a slot's band, either cut
 * off a band copied into a lower one or a band overwritten without being moved elsewhere.
 */
export interface LostBand {
  slot: number;
  /** Position of the layer in its page's layer list. */
  layer: number;
  /** First row of the piece inside the band. */
  y: number;
  image: HTMLCanvasElement;
}

/**
 * Remembers the page a plan appended or removed, so undo and redo use one and the same
 * page, and the pixels the plan destroyed, which its undo puts back.
 */
export interface PlanRecord {
  page?: Page;
  lost?: LostBand[];
}

function checkSlot(...slots: number[]): void {
  for (const s of slots) if (!(s >= 0)) throw new RangeError('slot index must be >= 0');
}

function plan(kind: RowPlanKind, a: number, b: number, fields: Partial<RowPlan> = {}): RowPlan {
  return {
    kind,
    params: { a, b },
    chain: [],
    temp: null,
    clear: [],
    appendPage: false,
    removeAppendedPage: false,
    ...fields,
  };
}

/** The row at slot a goes to slot b; the rows in between move one slot towards a. */
export function planMoveInsert(a: number, b: number): RowPlan {
  checkSlot(a, b);
  if (a === b) return plan('moveInsert', a, b);
  const chain: SlotMove[] = [];
  if (a < b) for (let s = a + 1; s <= b; s++) chain.push({ from: s, to: s - 1 });
  else for (let s = a - 1; s >= b; s--) chain.push({ from: s, to: s + 1 });
  return plan('moveInsert', a, b, { temp: { from: a, to: b }, chain });
}

/** The rows at a and b exchange places. */
export function planSwap(a: number, b: number): RowPlan {
  checkSlot(a, b);
  if (a === b) return plan('swap', a, b);
  return plan('swap', a, b, { temp: { from: a, to: b }, chain: [{ from: b, to: a }] });
}

/** An empty row opens at `at`; the rows from `at` to `lastUsed` move down one slot. */
export function planInsertEmpty(
  at: number,
  lastUsed: number,
  pageCount: number,
  rows = rowsPerPage,
): RowPlan {
  checkSlot(at);
  if (lastUsed < at) return plan('insertEmpty', at, lastUsed);
  const chain: SlotMove[] = [];
  for (let s = lastUsed; s >= at; s--) chain.push({ from: s, to: s + 1 });
  return plan('insertEmpty', at, lastUsed, {
    chain,
    clear: [at],
    appendPage: lastUsed === pageCount * rows - 1,
  });
}

/** The row at `at` closes; the rows after it up to `lastUsed` move up one slot. */
export function planRemoveEmpty(at: number, lastUsed: number): RowPlan {
  checkSlot(at);
  if (lastUsed <= at) return plan('removeEmpty', at, at - 1);
  return invertPlan(planInsertEmpty(at, lastUsed - 1, Number.POSITIVE_INFINITY));
}

/** The plan that undoes a plan. */
export function invertPlan(p: RowPlan): RowPlan {
  const { a, b } = p.params;
  switch (p.kind) {
    case 'moveInsert':
      return planMoveInsert(b, a);
    case 'swap':
      return planSwap(a, b);
    case 'insertEmpty': {
      const chain: SlotMove[] = [];
      for (let s = a; s <= b; s++) chain.push({ from: s + 1, to: s });
      return plan('removeEmpty', a, b, {
        chain,
        clear: chain.length > 0 ? [b + 1] : [],
        removeAppendedPage: p.appendPage,
      });
    }
    case 'removeEmpty': {
      const chain: SlotMove[] = [];
      for (let s = b; s >= a; s--) chain.push({ from: s, to: s + 1 });
      return plan('insertEmpty', a, b, {
        chain,
        clear: chain.length > 0 ? [a] : [],
        appendPage: p.removeAppendedPage,
      });
    }
  }
}

/** Whether carrying the plan out would move nothing. */
export function isEmptyPlan(p: RowPlan): boolean {
  return p.chain.length === 0 && p.temp === null;
}

/** Where the row at a slot is after the plan. */
export function mapSlot(p: RowPlan, slot: number): number {
  const { a, b } = p.params;
  switch (p.kind) {
    case 'moveInsert':
      if (a === b) return slot;
      if (slot === a) return b;
      if (a < b && slot > a && slot <= b) return slot - 1;
      if (a > b && slot >= b && slot < a) return slot + 1;
      return slot;
    case 'swap':
      return slot === a ? b : slot === b ? a : slot;
    case 'insertEmpty':
      return slot >= a && slot <= b ? slot + 1 : slot;
    case 'removeEmpty':
      return slot > a && slot <= b + 1 ? slot - 1 : slot;
  }
}

/**
 * The cuts moved to the slots the plan maps them to, in cut order. A cut left on a row that
 * the plan overwrites with another row's band gives way to the cut moved there with it, so
 * a row never holds two cuts.
 */
export function remapCuts(
  cuts: readonly Cut[],
  pages: readonly Page[],
  p: RowPlan,
  rows = rowsPerPage,
): Cut[] {
  const indexOf = new Map(pages.map((page) => [page.id, page.index]));
  const byIndex = new Map(pages.map((page) => [page.index, page]));
  const arrived = new Set<number>();
  const placed = cuts.map((cut) => {
    const index = indexOf.get(cut.pageId);
    if (index === undefined) return { cut, to: null };
    const from = index * rows + cut.row;
    const to = mapSlot(p, from);
    const page = byIndex.get(Math.floor(to / rows));
    if (!page) throw new Error(`cut ${cut.id} mapped to missing page (slot ${to})`);
    if (to !== from) arrived.add(to);
    const row = to % rows;
    const moved = page.id === cut.pageId && row === cut.row ? cut : { ...cut, pageId: page.id, row };
    return { cut: moved, to: to === from ? to : null };
  });
  const kept = placed.filter(({ to }) => to === null || !arrived.has(to)).map(({ cut }) => cut);
  return sortCuts(kept, pages);
}

/**
 * The highest slot with content: the last used slot, the slot of every cut, and every row
 * whose hidden layers hold ink (`inkOf`), since a plan that treats such a row as free would
 * overwrite a drawing the user cannot see. -1 when there is none.
 */
export function lastUsedSlot(
  project: Project,
  usedSlots: readonly number[],
  inkOf?: (pageId: string) => readonly RowInk[] | null | undefined,
): number {
  let last = usedSlots.length > 0 ? usedSlots[usedSlots.length - 1] : -1;
  const indexOf = new Map(project.sheet.pages.map((p) => [p.id, p.index]));
  for (const cut of project.cuts) {
    const index = indexOf.get(cut.pageId);
    if (index !== undefined) last = Math.max(last, index * rowsPerPage + cut.row);
  }
  if (inkOf) {
    for (const page of project.sheet.pages) {
      const rows = inkOf(page.id);
      rows?.forEach((ink, row) => {
        if (ink.inkUsed || ink.hiddenInk) last = Math.max(last, page.index * rowsPerPage + row);
      });
    }
  }
  return last;
}

/** Whether a row may be closed as empty: no cut, no content, no ink on any layer, hidden ones included. */
export function isRowEmpty(rowInk: RowInk | null | undefined, cut: Cut | null | undefined): boolean {
  return !cut && !rowHasContent(rowInk, cut) && !rowInk?.hiddenInk;
}

/** `planRemoveEmpty` that refuses a row holding a cut or any ink, hidden layers included. */
export function planRemoveEmptyChecked(
  at: number,
  lastUsed: number,
  rowInk: RowInk | null | undefined,
  cut: Cut | null | undefined,
): RowPlan {
  if (!isRowEmpty(rowInk, cut)) throw new Error(`row is not empty: slot ${at}`);
  return planRemoveEmpty(at, lastUsed);
}
