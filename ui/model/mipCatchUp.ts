// Mip parts that are redrawn over the frames after a change rather than in the frame of the
// change: a long stroke passes through well over a hundred tiles, and redrawing the mip under
// all of them at once held up the frame the pen was lifted in. Parts are redrawn in the order
// they came, a few per frame, so the mip ends exactly as if they had been redrawn at once.
// A part may carry the change's own pixels too, written into the layer just before.

import type { Rect } from './geometry';

interface WaitingPart<K> {
  owner: K;
  pageId: string;
  /** Brings the part up to date (its pixels, then its mip); answers the page area it showed anew, or null. */
  redraw: () => Rect | null;
  /** Runs once the part is redrawn (or found nothing to redraw). */
  caught: () => void;
}

/** Main-thread time a frame gives to redrawing waiting parts, ms. */
export const mipCatchUpBudgetMs = 4;

/** The parts waiting to be redrawn, each with the owner (a layer) whose mip it belongs to. */
export class MipCatchUp<K> {
  private waiting: WaitingPart<K>[] = [];
  private frame = false;
  private readonly shown: (pageId: string, areas: Rect[]) => void;

  /** `shown` hears, per page, the areas that the parts redrawn in one go showed anew. */
  constructor(shown: (pageId: string, areas: Rect[]) => void) {
    this.shown = shown;
  }

  /** Queues a part; it is redrawn in a later frame, or sooner by `settle`. */
  add(owner: K, pageId: string, redraw: () => Rect | null, caught: () => void): void {
    this.waiting.push({ owner, pageId, redraw, caught });
    this.schedule();
  }

  /** Whether parts of the owners that `which` picks (any, without it) still wait. */
  has(which?: (owner: K) => boolean): boolean {
    return which ? this.waiting.some((w) => which(w.owner)) : this.waiting.length > 0;
  }

  /** Redraws now every waiting part of the owners that `which` picks (all, without it). */
  settle(which?: (owner: K) => boolean): void {
    if (!this.has(which)) return;
    const picked = which ?? (() => true);
    const areas = new Map<string, Rect[]>();
    let failure: unknown = null;
    // Every part is tried and every `caught` runs, so a failing part holds up none of the
    // others. Parts leave the queue one by one: a reader inside a part's work still finds
    // the ones after it waiting, and settles them before it reads.
    for (let i = this.waiting.findIndex((w) => picked(w.owner)); i >= 0;) {
      const [part] = this.waiting.splice(i, 1);
      try {
        this.redrawOne(part, areas);
      } catch (error) {
        failure ??= error;
      }
      i = this.waiting.findIndex((w) => picked(w.owner));
    }
    this.report(areas);
    if (failure) throw failure;
  }

  private schedule(): void {
    if (this.frame || this.waiting.length === 0) return;
    this.frame = true;
    const next = () => {
      this.frame = false;
      const start = performance.now();
      const areas = new Map<string, Rect[]>();
      try {
        // `settle` may have taken every part since this frame was asked for.
        while (this.waiting.length > 0) {
          this.redrawOne(this.waiting.shift()!, areas);
          if (performance.now() - start >= mipCatchUpBudgetMs) break;
        }
      } finally {
        this.report(areas);
        this.schedule();
      }
    };
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(next);
    else setTimeout(next, 16);
  }

  private redrawOne(part: WaitingPart<K>, areas: Map<string, Rect[]>): void {
    let list = areas.get(part.pageId);
    if (!list) areas.set(part.pageId, (list = []));
    try {
      const area = part.redraw();
      if (area) list.push(area);
    } finally {
      part.caught();
    }
  }

  private report(areas: Map<string, Rect[]>): void {
    for (const [pageId, list] of areas) this.shown(pageId, list);
  }
}
