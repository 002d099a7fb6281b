// The editor root's row moves: a plan runs in the session's serial lane as one undo entry.
// While a plan is requested or running, the root is told it is busy and holds editing
// input, since a stroke or a typed cell landing between two band moves would be moved
// half or overwritten.

import { jp5Geometry } from './geometry';
import type { InkCache } from './ink';
import { findCutAt, rowsPerPage, type Cut, type Project } from './records';
import {
  invertPlan,
  isEmptyPlan,
  lastUsedSlot,
  planInsertEmpty,
  planMoveInsert,
  planRemoveEmptyChecked,
  planSwap,
  type PlanRecord,
  type RowPlan,
} from './rowPlan';
import { rebaseEdits } from './rebase';
import { applyRowPlan, lostBytes, type ApplyOptions, type BandStore } from './rowPlanApply';
import type { UndoEntry } from './undo';

/** Bytes a row-plan undo entry counts. */
export const planEntryBytes = 1024;

/** What row moves need of the editor root. */
export interface RowPlanContext {
  /** The latest project, also between renders. */
  project(): Project;
  /** Makes a project the latest one and publishes it. */
  commit(project: Project): void;
  store: BandStore;
  tombstones: Map<string, Cut>;
  undo: { push(entry: UndoEntry): void; markUnsaved(): void };
  /** The session's serial lane. */
  lane<T>(operation: () => Promise<T>): Promise<T>;
  closeCellEditor(): void;
  /** Makes the slot's page current and selects its row. */
  focusSlot(slot: number): void;
  /** Points the drawing engine at the current layer's canvas again. */
  refreshTarget(): void | Promise<void>;
  /** True from the moment a plan is accepted until it has finished; the root holds editing input meanwhile. */
  setBusy(busy: boolean): void;
  logError(tag: string, error: unknown): void;
  /** The UI text of a key. */
  t(key: string, values?: Record<string, unknown>): string;
  showMessage(message: string, error?: boolean): Promise<void>;
  /**
   * The session's ink cache, for opening and closing empty rows: the rows in use are
   * recounted inside the lane, hidden layers included, so a drawing made a moment ago or
   * one the user cannot see is never taken for an empty row.
   */
  ink?: Pick<InkCache, 'recomputePage'>;
  /**
   * True while pages of the project are still loading: which rows they use is not known
   * yet, so no row is moved until they are in.
   */
  pagesLoading?(): boolean;
}

/** The highest slot holding a cut or ink on any layer, recounted now; -1 when there is none. */
export function lastOccupiedSlot(project: Project, ink: Pick<InkCache, 'recomputePage'>): number {
  const layersOf = new Map(project.sheet.pages.map((p) => [p.id, p.layers]));
  return lastUsedSlot(project, [], (pageId) => ink.recomputePage(pageId, layersOf.get(pageId) ?? []));
}

/**
 * Carries a plan out on the latest project and publishes the result; all tombstones go.
 * Edits made while the bands moved are kept: the result is laid over the project as it is
 * when the moves end.
 */
export async function applyPlanInSession(
  ctx: Pick<RowPlanContext, 'project' | 'commit' | 'store' | 'tombstones'>,
  plan: RowPlan,
  record?: PlanRecord,
  options?: ApplyOptions,
): Promise<void> {
  const start = ctx.project();
  const next = await applyRowPlan(start, ctx.store, plan, jp5Geometry(start.aspectRatio), record, options);
  ctx.commit(rebaseEdits(start, next, ctx.project()));
  ctx.tombstones.clear();
}

/**
 * An undo entry whose redo applies the plan and whose undo applies its inverse, both with
 * one record; the undo also puts back the pixels the plan destroyed.
 */
export function planUndoEntry(
  label: string,
  plan: RowPlan,
  apply: (plan: RowPlan, record: PlanRecord, options?: ApplyOptions) => Promise<void>,
  record: PlanRecord,
): UndoEntry {
  return {
    label,
    bytes: planEntryBytes + lostBytes(record),
    redo: () => apply(plan, record),
    undo: () => apply(invertPlan(plan), record, { undo: true }),
  };
}

/** The root's row moves and whether one is running. */
export interface RowPlanRunner {
  /**
   * Runs a plan for the user in the serial lane. A plan given as a function is made inside
   * the lane, from the document as it is then. Answers true when the plan was applied;
   * false when another plan runs, the plan is empty or it failed (the failure is reported).
   */
  runRowPlan(plan: RowPlan | (() => RowPlan), label: string, focusSlot?: number): Promise<boolean>;
  /** A row dragged from one row to another of the page with that index. */
  dropRowOnPage(pageIndex: number, fromRow: number, toRow: number, mode: string): Promise<boolean>;
  /** Opens an empty row at a slot, pushing every row in use after it down (needs `ink`). */
  insertEmptyRow(slot: number): Promise<boolean>;
  /** Closes the empty row at a slot; a row with a cut or any ink, hidden or not, is refused (needs `ink`). */
  removeEmptyRow(slot: number): Promise<boolean>;
  /** Whether a plan is requested or running. */
  readonly running: boolean;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The row-move runner of one editing session. */
export function createRowPlanRunner(ctx: RowPlanContext): RowPlanRunner {
  let running = false;
  const needInk = () => {
    if (!ctx.ink) throw new Error('empty-row operations need the ink cache');
    return ctx.ink;
  };
  const apply = (plan: RowPlan, record: PlanRecord, options?: ApplyOptions) =>
    applyPlanInSession(ctx, plan, record, options);

  async function runRowPlan(given: RowPlan | (() => RowPlan), label: string, focusSlot?: number) {
    if (running) return false;
    if (ctx.pagesLoading?.()) {
      await ctx.showMessage(ctx.t('app.pagesStillLoading')).catch(() => undefined);
      return false;
    }
    if (typeof given !== 'function' && isEmptyPlan(given)) return false;
    running = true;
    ctx.setBusy(true);
    let started = false;
    try {
      return await ctx.lane(async () => {
        const plan = typeof given === 'function' ? given() : given;
        if (isEmptyPlan(plan)) return false;
        ctx.closeCellEditor();
        const record: PlanRecord = {};
        started = true;
        await apply(plan, record);
        ctx.undo.push(planUndoEntry(label, plan, apply, record));
        if (focusSlot !== undefined) ctx.focusSlot(focusSlot);
        await ctx.refreshTarget();
        return true;
      });
    } catch (error) {
      ctx.logError('shift failed', error);
      // The bands may be half moved: the document stays changed until the next save.
      if (started) ctx.undo.markUnsaved();
      await ctx
        .showMessage(ctx.t('app.shiftFailed', { error: messageOf(error) }), true)
        .catch(() => undefined);
      return false;
    } finally {
      running = false;
      ctx.setBusy(false);
    }
  }

  return {
    runRowPlan,
    dropRowOnPage(pageIndex, fromRow, toRow, mode) {
      const from = pageIndex * rowsPerPage + fromRow;
      const to = pageIndex * rowsPerPage + toRow;
      return mode === 'swap'
        ? runRowPlan(() => planSwap(from, to), 'swap rows', to)
        : runRowPlan(() => planMoveInsert(from, to), 'move row', to);
    },
    insertEmptyRow(slot) {
      return runRowPlan(
        () =>
          planInsertEmpty(slot, lastOccupiedSlot(ctx.project(), needInk()), ctx.project().sheet.pages.length),
        'insert empty row',
        slot,
      );
    },
    removeEmptyRow(slot) {
      return runRowPlan(
        () => {
          const ink = needInk();
          const project = ctx.project();
          const page = project.sheet.pages[Math.floor(slot / rowsPerPage)];
          if (!page) throw new Error(`no page for slot ${slot}`);
          const row = slot % rowsPerPage;
          const rowInk = ink.recomputePage(page.id, page.layers)[row];
          return planRemoveEmptyChecked(
            slot,
            lastOccupiedSlot(project, ink),
            rowInk,
            findCutAt(project, page.id, row),
          );
        },
        'remove empty row',
        slot,
      );
    },
    get running() {
      return running;
    },
  };
}
