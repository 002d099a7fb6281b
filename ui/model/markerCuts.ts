// Cuts from markers: the stretches between timeline markers become or update cuts timed by
// start and end frames. A cut made this way remembers its marker, so running again after
// markers moved updates the same cuts (drawings and texts stay); a new stretch gets a new
// cut right after the cut of the stretch before it, pushing later rows down. One run is one
// undo entry that replays its recorded steps backwards and forwards.

import type { Geometry } from './geometry';
import type { InkCache } from './ink';
import { appendPages, removePages } from './pageOps';
import {
  createPage,
  newId,
  rowsPerPage,
  slotOfCut,
  sortCuts,
  type Cut,
  type Page,
  type Project,
} from './records';
import { lastUsedSlot, planInsertEmpty, type PlanRecord, type RowPlan, invertPlan } from './rowPlan';
import { applyRowPlan, type BandStore } from './rowPlanApply';
import type { Marker } from './timelineRecords';

/** A stretch from `inFrame` (included) to `outFrame` (excluded), frames counted from 0. */
export interface MarkerRange {
  /** The marker opening the stretch, or "head" for the stretch from frame 0. */
  sourceMarkerId: string;
  inFrame: number;
  outFrame: number;
}

/** The id of the stretch that opens at frame 0. */
export const headMarkerId = 'head';

/** The counts a run reports. */
export interface MarkerSummary {
  created: number;
  updated: number;
  orphaned: number;
}

/** What the undo entry of a run keeps to replay it. */
export interface GeneratedCutsRecord {
  /** Pages appended before placing cuts. */
  addedPages: Page[];
  /** Row plans applied, in order. */
  plans: RowPlan[];
  /** Per plan, the pixels it destroyed, put back by the undo. */
  planRecords?: PlanRecord[];
  /** Added pages removed again at the end, in removal order. */
  removedPages: Page[];
  cutsBefore: Cut[];
  cutsAfter: Cut[];
}

/** The store operations a run needs. */
export type MarkerCutStore = BandStore;

/** The stretches between markers; the one after the last marker only with a tail. */
export function markerRanges(
  markers: readonly Marker[],
  fps: number,
  tailSec: number | null | undefined,
): MarkerRange[] {
  const sorted = [...markers].sort((a, b) => a.timeSec - b.timeSec);
  const bounds = [
    { id: headMarkerId, frame: 0 },
    ...sorted.map((m) => ({ id: m.id, frame: Math.round(m.timeSec * fps) })),
  ];
  const ranges: MarkerRange[] = [];
  bounds.forEach((bound, i) => {
    let end: number;
    if (i + 1 < bounds.length) end = bounds[i + 1].frame;
    else if (tailSec !== null && tailSec !== undefined) end = Math.round(tailSec * fps);
    else return;
    if (end - bound.frame >= 1)
      ranges.push({ sourceMarkerId: bound.id, inFrame: bound.frame, outFrame: end });
  });
  return ranges;
}

/** A range as a cut's frames: counted from 1, both inclusive. */
export function rangeStartEnd(range: MarkerRange): { start: number; end: number } {
  return { start: range.inFrame + 1, end: range.outFrame };
}

/** The marker cuts matched to their ranges, the ranges without a cut, and the marker cuts without a range. */
export function matchCutsToRanges(
  cuts: readonly Cut[],
  ranges: readonly MarkerRange[],
): { matched: Map<string, MarkerRange>; creates: MarkerRange[]; orphans: string[] } {
  const bySource = new Map<string, Cut>();
  for (const cut of cuts) {
    if (cut.origin === 'marker' && cut.sourceMarkerId !== undefined) bySource.set(cut.sourceMarkerId, cut);
  }
  const matched = new Map<string, MarkerRange>();
  const creates: MarkerRange[] = [];
  for (const range of ranges) {
    const cut = bySource.get(range.sourceMarkerId);
    if (cut) matched.set(cut.id, range);
    else creates.push(range);
  }
  const orphans = cuts.filter((c) => c.origin === 'marker' && !matched.has(c.id)).map((c) => c.id);
  return { matched, creates, orphans };
}

/** The highest slot of any cut; -1 without cuts. */
export function maxCutSlot(project: Project): number {
  let max = -1;
  for (const cut of project.cuts) max = Math.max(max, slotOfCut(project, cut));
  return max;
}

/** Optional inputs of a run. */
export interface GenerateOptions {
  /**
   * The session's ink cache. With it, rows whose drawings have no cut (ink on hidden
   * layers) count as occupied, so rows pushed down never overwrite them and the pages
   * holding them are kept.
   */
  ink?: Pick<InkCache, 'recomputePage'>;
}

// The highest occupied slot: of the cuts, and with the ink cache of any ink, hidden included.
function lastOccupied(project: Project, options: GenerateOptions): number {
  const { ink } = options;
  if (!ink) return maxCutSlot(project);
  const layersOf = new Map(project.sheet.pages.map((p) => [p.id, p.layers]));
  return lastUsedSlot(project, [], (pageId) => ink.recomputePage(pageId, layersOf.get(pageId) ?? []));
}

// Whether a page holds a cut, or with the ink cache any ink.
function pageInUse(project: Project, page: Page, options: GenerateOptions): boolean {
  if (project.cuts.some((c) => c.pageId === page.id)) return true;
  const rows = options.ink?.recomputePage(page.id, page.layers);
  return !!rows?.some((r) => r.inkUsed || r.hiddenInk);
}

/** Creates and updates cuts from the project's marker ranges; the record replays the run. */
export async function generateCutsFromMarkers(
  project: Project,
  store: MarkerCutStore,
  geometry: Geometry,
  tailSec: number | null | undefined,
  options: GenerateOptions = {},
): Promise<{ project: Project; summary: MarkerSummary; record: GeneratedCutsRecord }> {
  const ranges = markerRanges(project.markers ?? [], project.fps, tailSec);
  const { matched, creates, orphans } = matchCutsToRanges(project.cuts, ranges);
  const cutsBefore = project.cuts;
  const createIds = new Set(creates.map((r) => r.sourceMarkerId));

  // Enough room up front that no later insertion has to append a page.
  const needed = lastOccupied(project, options) + creates.length + 2;
  const addedPages: Page[] = [];
  for (let count = project.sheet.pages.length; count * rowsPerPage < needed; count++) {
    addedPages.push(createPage(count));
  }
  let current = appendPages(project, store, addedPages);

  const plans: RowPlan[] = [];
  const planRecords: PlanRecord[] = [];
  const cutIdOf = new Map([...matched].map(([cutId, range]) => [range.sourceMarkerId, cutId]));
  let prev = -1;
  for (const range of ranges) {
    if (!createIds.has(range.sourceMarkerId)) {
      const cut = current.cuts.find((c) => c.id === cutIdOf.get(range.sourceMarkerId));
      if (cut) prev = slotOfCut(current, cut);
      continue;
    }
    const target = prev + 1;
    const occupied = current.cuts.some((c) => slotOfCut(current, c) === target);
    if (occupied) {
      const plan = planInsertEmpty(target, lastOccupied(current, options), current.sheet.pages.length);
      const planRecord: PlanRecord = {};
      current = await applyRowPlan(current, store, plan, geometry, planRecord);
      plans.push(plan);
      planRecords.push(planRecord);
    }
    const page = current.sheet.pages[Math.floor(target / rowsPerPage)];
    const cut: Cut = {
      id: newId(),
      pageId: page.id,
      row: target % rowsPerPage,
      status: 'TODO',
      origin: 'marker',
      sourceMarkerId: range.sourceMarkerId,
      ...rangeStartEnd(range),
    };
    current = { ...current, cuts: sortCuts([...current.cuts, cut], current.sheet.pages) };
    prev = target;
  }

  const orphanIds = new Set(orphans);
  current = {
    ...current,
    cuts: current.cuts.map((cut) => {
      const range = matched.get(cut.id);
      if (range) {
        const { durationSec: _dropped, ...rest } = cut;
        return { ...rest, ...rangeStartEnd(range) };
      }
      if (orphanIds.has(cut.id)) {
        const { sourceMarkerId: _gone, ...rest } = cut;
        return { ...rest, origin: 'manual' };
      }
      return cut;
    }),
  };

  const removedPages: Page[] = [];
  for (let i = addedPages.length - 1; i >= 0; i--) {
    const pages = current.sheet.pages;
    const last = pages[pages.length - 1];
    if (last.id !== addedPages[i].id || pageInUse(current, last, options)) break;
    current = removePages(current, store, [last]);
    removedPages.push(last);
  }

  return {
    project: current,
    summary: { created: creates.length, updated: matched.size, orphaned: orphans.length },
    record: { addedPages, plans, planRecords, removedPages, cutsBefore, cutsAfter: current.cuts },
  };
}

/** Takes a run back: pages and rows as before it, the cut list as before it. */
export async function undoGeneratedCuts(
  project: Project,
  store: MarkerCutStore,
  geometry: Geometry,
  record: GeneratedCutsRecord,
): Promise<Project> {
  let current = appendPages(project, store, [...record.removedPages].reverse());
  for (let i = record.plans.length - 1; i >= 0; i--) {
    const planRecord = record.planRecords?.[i];
    current = await applyRowPlan(current, store, invertPlan(record.plans[i]), geometry, planRecord, {
      undo: true,
    });
  }
  current = { ...current, cuts: sortCuts(record.cutsBefore, current.sheet.pages) };
  return removePages(current, store, record.addedPages);
}

/** Makes a run again with the same pages, plans and resulting cut list. */
export async function redoGeneratedCuts(
  project: Project,
  store: MarkerCutStore,
  geometry: Geometry,
  record: GeneratedCutsRecord,
): Promise<Project> {
  let current = appendPages(project, store, record.addedPages);
  for (const [i, plan] of record.plans.entries()) {
    current = await applyRowPlan(current, store, plan, geometry, record.planRecords?.[i]);
  }
  current = { ...current, cuts: sortCuts(record.cutsAfter, current.sheet.pages) };
  return removePages(current, store, record.removedPages);
}
