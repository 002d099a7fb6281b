// The editor root's edits of single cut records and its ink pass. They work on the
// latest project through a small context, so the root stays a thin wrapper around them.

import type { CellKind } from './geometry';
import { durationMode, type DurationMode } from './durationMode';
import { applyCellEdit } from './durations';
import { syncCutsWithInk, usedSlots, type InkCache } from './ink';
import { createCut, findCutAt, replaceCut, slotKey, type Cut, type Project } from './records';
import type { UndoEntry } from './undo';

/** What the cut edits need of the editor root. */
export interface CutEditContext {
  /** The latest project, also between renders. */
  project(): Project;
  /** Makes a project the latest one and publishes it. */
  commit(project: Project): void;
  /** The session's records of rows that lost their content, by slot key. */
  tombstones: Map<string, Cut>;
  undo: { push(entry: UndoEntry): void };
}

/**
 * Edits the cut of a row (or the row's tombstone, or a new cut) with one undo entry.
 * False when the change refuses; true when it was applied or changed nothing.
 */
export function editCutRecord(
  ctx: CutEditContext,
  pageId: string,
  row: number,
  change: (cut: Cut) => Cut | null,
  label: string,
): boolean {
  const current = findCutAt(ctx.project(), pageId, row);
  const key = slotKey(pageId, row);
  const stone = ctx.tombstones.get(key);
  const base = current ?? (stone ? { ...stone, pageId, row } : createCut(pageId, row));
  const next = change(base);
  if (!next) return false;
  // An edit that changes nothing is no edit, also on a row without a cut.
  if (JSON.stringify(next) === JSON.stringify(current ?? base)) return true;
  ctx.tombstones.delete(key);
  const redo = () => ctx.commit(replaceCut(ctx.project(), next.id, next));
  const undo = () => ctx.commit(replaceCut(ctx.project(), next.id, current));
  redo();
  ctx.undo.push({ label, bytes: 0, undo, redo });
  return true;
}

/** Fields a patch may set; a field given as null or undefined is removed from the cut. */
export type CutPatch = { [K in Exclude<keyof Cut, 'id'>]?: Cut[K] | null };

const textFields = new Set(['scene', 'take', 'action', 'dialogue', 'sound', 'notes']);

/** The cut with a patch laid over it; empty texts are removed, never stored. */
export function applyCutPatch(cut: Cut, patch: CutPatch): Cut {
  const next: Record<string, unknown> = { ...cut };
  for (const [field, value] of Object.entries(patch)) {
    if (value === undefined || value === null || (textFields.has(field) && value === '')) {
      delete next[field];
    } else {
      next[field] = value;
    }
  }
  return next as unknown as Cut;
}

/** Copies a patch's fields onto the row's cut as the undoable edit "edit cut". */
export function patchCut(ctx: CutEditContext, pageId: string, row: number, patch: CutPatch): boolean {
  return editCutRecord(ctx, pageId, row, (cut) => applyCutPatch(cut, patch), 'edit cut');
}

/**
 * A typed cell text applied to the row's cut as "edit " + kind. An unreadable duration
 * changes nothing; `onUnreadable` then tells the user.
 */
export function editCutField(
  ctx: CutEditContext,
  pageId: string,
  row: number,
  kind: CellKind,
  text: string,
  onUnreadable: () => void,
  mode: DurationMode = durationMode(),
): boolean {
  const fps = ctx.project().fps;
  const ok = editCutRecord(
    ctx,
    pageId,
    row,
    (cut) => applyCellEdit(cut, kind, text, fps, mode),
    `edit ${kind}`,
  );
  if (!ok) onUnreadable();
  return ok;
}

/** What setting a reference image needs besides the cut edits. */
export interface RefImageContext extends CutEditContext {
  /** Normalises an image to a PNG or JPEG of at most 8192 px on its longer side. */
  prepareRefImage(dataUrl: string): Promise<string>;
  logError(tag: string, error: unknown): void;
  /** Shows that the image cannot be used as a reference. */
  showRefUnsupported(): void | Promise<void>;
  /** The folder of the saved project file, or null for a never-saved project. */
  projectFolder(): string | null;
  /** Stores the image in the project folder at once. */
  importRefImage(dir: string, dataUrl: string, refName: string, cutId: string): Promise<unknown>;
  /** Whether the project the image was given to is still the one open. */
  stillOpen(): boolean;
}

/** Makes an image the row's reference image; false when the image cannot be used. */
export async function setRefImage(
  ctx: RefImageContext,
  pageId: string,
  row: number,
  dataUrl: string,
  fileName: string,
): Promise<boolean> {
  let prepared: string;
  try {
    prepared = await ctx.prepareRefImage(dataUrl);
  } catch (error) {
    ctx.logError('ref image', error);
    await ctx.showRefUnsupported();
    return false;
  }
  // Another project may have been opened while the image was prepared: it is not for that one.
  if (!ctx.stillOpen()) return false;
  const before = findCutAt(ctx.project(), pageId, row);
  patchCut(ctx, pageId, row, {
    refImage: prepared,
    refOpacity: before?.refOpacity ?? 50,
    refName: fileName,
  });
  const dir = ctx.projectFolder();
  if (dir !== null) {
    ctx
      .importRefImage(dir, prepared, fileName, before?.id ?? 'ref')
      .catch((error: unknown) => ctx.logError('import ref', error));
  }
  return true;
}

/** What the ink pass needs of the editor root. */
export interface InkPassContext {
  project(): Project;
  commit(project: Project): void;
  cache: InkCache;
  tombstones: Map<string, Cut>;
  /** Receives the used slots after the pass. */
  setUsedSlots(slots: number[]): void;
}

/** Brings the ink of every page up to date and aligns the cuts with it. */
export function refreshInkAndCuts(ctx: InkPassContext): void {
  const project = ctx.project();
  // A page whose pictures are still coming shows no ink yet: its rows count as unknown, so
  // its cuts stay as they are.
  const known = (id: string) => !ctx.cache.store.isPageExpected(id);
  // Pages whose pixels and layers are as at the last pass keep their rows: a pass after one
  // stroke, or after one page of an opening arrived, reads only the page that changed.
  for (const page of project.sheet.pages) if (known(page.id)) ctx.cache.refreshPage(page.id, page.layers);
  const next = syncCutsWithInk(project, (id) => (known(id) ? ctx.cache.get(id) : null), ctx.tombstones);
  if (next !== project) ctx.commit(next);
  ctx.setUsedSlots(usedSlots(ctx.cache, next));
}

/**
 * The ink pass spread over the page's frames: the rows that changed are read one at a time,
 * each after `turn`, and the cuts are aligned once none is left; a change made meanwhile
 * marks its rows to be read too. Answers false, leaving the cuts as they are, when `going`
 * turns false between rows. A pass with nothing to read ends before it answers.
 */
export async function refreshInkAndCutsInTurns(
  ctx: InkPassContext,
  turn: () => Promise<void>,
  going: () => boolean,
): Promise<boolean> {
  const known = (id: string) => !ctx.cache.store.isPageExpected(id);
  for (;;) {
    const work: [string, number][] = [];
    for (const page of ctx.project().sheet.pages) {
      if (!known(page.id)) continue;
      for (const row of ctx.cache.staleRows(page.id, page.layers)) work.push([page.id, row]);
    }
    if (work.length === 0) break;
    for (const [pageId, row] of work) {
      await turn();
      if (!going()) return false;
      // The page's layer records as they are now: rows marked under others are marked again.
      const page = ctx.project().sheet.pages.find((p) => p.id === pageId);
      if (page && known(pageId)) ctx.cache.readRow(pageId, row, page.layers);
    }
  }
  refreshInkAndCuts(ctx);
  return true;
}

/** Timer functions; tests pass fakes. */
export interface TimerFunctions {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** The ink pass after store changes: at most one pending, run a fixed delay after the first. */
export interface InkRefreshTimer {
  /** A store change: starts the delay unless one is pending. */
  notify(): void;
  /** Cancels a pending run and runs at once. */
  runNow(): void;
  /** Cancels a pending run. */
  cancel(): void;
  readonly pending: boolean;
}

/** Delay between the first store change of a burst and the ink pass. */
export const inkRefreshDelayMs = 250;

/** A timer that runs `run` once, `delayMs` after the first notification of a burst. */
export function createInkRefreshTimer(
  run: () => void,
  delayMs = inkRefreshDelayMs,
  timers: TimerFunctions = {
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
  },
): InkRefreshTimer {
  let handle: unknown = null;
  const cancel = () => {
    if (handle !== null) timers.clearTimeout(handle);
    handle = null;
  };
  return {
    notify() {
      if (handle !== null) return;
      handle = timers.setTimeout(() => {
        handle = null;
        run();
      }, delayMs);
    },
    runNow() {
      cancel();
      run();
    },
    cancel,
    get pending() {
      return handle !== null;
    },
  };
}
