// The timeline's edits of cut timing: a cut split in two at a time within it (the second half
// takes the next row, the rows below shift down), and length edits whose quick series on one
// cut (a resize drag) make one undo step.

import { appendPage, removePage, type PageListStore } from '../model/pageOps';
import {
  cutDuration,
  newId,
  replaceCut,
  rowsPerPage,
  slotOfCut,
  type Cut,
  type Page,
  type Project,
} from '../model/records';
import {
  invertPlan,
  isEmptyPlan,
  lastUsedSlot,
  planInsertEmpty,
  type PlanRecord,
  type RowPlan,
} from '../model/rowPlan';
import { applyPlanInSession } from '../model/rowPlanRun';
import type { BandStore } from '../model/rowPlanApply';
import type { UndoEntry } from '../model/undo';
import { untimedCutSec } from './timelineLayout';

/** The shortest cut part in seconds. */
export const minCutSec = 0.1;

/** A cut with its length set to `seconds` (at least 0.1 s): frames for a frame-timed cut, else seconds. */
export function cutWithLength(cut: Cut, seconds: number, fps: number): Cut {
  const length = Math.max(minCutSec, seconds);
  if (cut.start !== undefined) {
    const { durationSec: _unused, ...rest } = cut;
    return { ...rest, end: cut.start + Math.max(1, Math.round(length * fps)) - 1 };
  }
  return { ...cut, durationSec: length };
}

/** The two parts of a split at `offset` s, or null when the cut is too short to split there. */
export function splitParts(cut: Cut, offset: number, fps: number): { first: Cut; secondSec: number } | null {
  const d = cutDuration(cut, fps)?.seconds ?? untimedCutSec;
  let first = Math.max(minCutSec, Math.min(offset, d - minCutSec));
  if (cut.start !== undefined && cut.end !== undefined) {
    // Whole frames, and the rest keeps the length the cut loses, so the total is unchanged.
    const frames = Math.min(Math.max(1, Math.round(first * fps)), Math.floor((d - minCutSec) * fps + 1e-9));
    if (frames < 1) return null;
    first = frames / fps;
    const secondSec = d - first;
    if (secondSec < minCutSec - 1e-9) return null;
    return { first: { ...cut, end: cut.start + frames - 1 }, secondSec };
  }
  const secondSec = d - first;
  if (secondSec < minCutSec - 1e-9) return null;
  return { first: { ...cut, durationSec: first }, secondSec };
}

/** What a split needs of the editor root. */
export interface SplitContext {
  project(): Project;
  commit(project: Project): void;
  store: BandStore & PageListStore;
  tombstones: Map<string, Cut>;
  undo: { push(entry: UndoEntry): void };
  lane<T>(operation: () => Promise<T>): Promise<T>;
  /** The used slots of the last ink pass. */
  usedSlots(): readonly number[];
}

/** Splits a cut in the session's lane as one undo step; false when nothing was split. */
export function splitCutAt(ctx: SplitContext, cutId: string, offset: number): Promise<boolean> {
  return ctx.lane(async () => {
    const before = ctx.project();
    const cut = before.cuts.find((c) => c.id === cutId);
    if (!cut) return false;
    const parts = splitParts(cut, offset, before.fps);
    if (!parts) return false;
    const s = slotOfCut(before, cut);
    if (s < 0) return false;
    const at = s + 1;
    const pageCount = before.sheet.pages.length;
    const appendsPage = at >= pageCount * rowsPerPage;
    let appended: Project = before;
    let page: Page | null = null;
    if (appendsPage) {
      const made = appendPage(before, ctx.store);
      appended = made.project;
      page = made.page;
    }
    const lastUsed = lastUsedSlot(before, ctx.usedSlots());
    const plan: RowPlan = planInsertEmpty(at, lastUsed, appended.sheet.pages.length);
    const record: PlanRecord = {};
    const second: Cut = {
      id: newId(),
      pageId: '',
      row: at % rowsPerPage,
      status: cut.status,
      origin: 'manual',
      durationSec: parts.secondSec,
    };
    const original = cut;

    const redo = async (first: boolean) => {
      if (!first && page) ctx.commit(appendPage(ctx.project(), ctx.store, page).project);
      else if (first && page) ctx.commit(appended);
      if (!isEmptyPlan(plan)) await applyPlanInSession(ctx, plan, record);
      const now = ctx.project();
      const pageId = now.sheet.pages[Math.floor(at / rowsPerPage)].id;
      // The split cut lies before the shifted rows, so its own place is unchanged.
      ctx.commit(replaceCut(replaceCut(now, cutId, parts.first), second.id, { ...second, pageId }));
    };
    const undo = async () => {
      const now = ctx.project();
      ctx.commit(replaceCut(replaceCut(now, second.id, null), cutId, original));
      if (!isEmptyPlan(plan)) await applyPlanInSession(ctx, invertPlan(plan), record, { undo: true });
      if (page) {
        const latest = ctx.project();
        const present = latest.sheet.pages.find((p) => p.id === page!.id);
        if (present) {
          page = present;
          ctx.commit(removePage(latest, ctx.store, present.id));
        }
      }
    };
    await redo(true);
    ctx.undo.push({ label: 'split cut', bytes: 1024, redo: () => redo(false), undo });
    return true;
  });
}

/** What length edits need of the editor root. */
export interface LengthEditContext {
  project(): Project;
  commit(project: Project): void;
  undo: { push(entry: UndoEntry): void; readonly top: UndoEntry | null; readonly isDirty: boolean };
  now(): number;
}

/** How long after an edit the next edit of the same cut still joins its undo step. */
export const lengthMergeMs = 1500;

/** The length editor of one session: edits of one cut in quick succession share an undo entry. */
export function createLengthEditor(ctx: LengthEditContext) {
  let merge: { entry: UndoEntry; cutId: string; at: number; setTarget(cut: Cut): void } | null = null;
  const put = (cut: Cut) => {
    const now = ctx.project();
    if (now.cuts.some((c) => c.id === cut.id)) ctx.commit(replaceCut(now, cut.id, cut));
  };
  return (cutId: string, seconds: number) => {
    const project = ctx.project();
    const old = project.cuts.find((c) => c.id === cutId);
    if (!old) return;
    const next = cutWithLength(old, seconds, project.fps);
    if (JSON.stringify(next) === JSON.stringify(old)) return;
    ctx.commit(replaceCut(project, cutId, next));
    const now = ctx.now();
    if (
      merge &&
      merge.cutId === cutId &&
      ctx.undo.top === merge.entry &&
      now - merge.at < lengthMergeMs &&
      ctx.undo.isDirty
    ) {
      merge.setTarget(next);
      merge.at = now;
      return;
    }
    let target = next;
    const entry: UndoEntry = {
      label: 'edit duration',
      bytes: 0,
      redo: () => put(target),
      undo: () => put(old),
    };
    merge = { entry, cutId, at: now, setTarget: (cut) => (target = cut) };
    ctx.undo.push(entry);
  };
}
