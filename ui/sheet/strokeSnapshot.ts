// The "before" pixels of a stroke, gathered tile by tile as the stroke grows: a tile of the
// layer is read once, just before the stroke first changes it, and only the tiles the stroke
// passes through are read, never the whole rectangle around a long stroke.

import { context2d } from '../model/canvas';
import type { UndoEntry } from '../model/undo';
import type { PageRasterStore } from '../model/rasterStore';
import { clipRect, unionRect, type Rect } from '../model/rects';

/** Side of the square tiles a stroke's pixels are kept in, page pixels. */
export const strokeTileSize = 128;

/** A block of the layer and its pixels before the stroke. */
export interface SnapshotBlock {
  rect: Rect;
  before: ImageData;
}

/** The tiles of a stroke: which it passed through, as runs along each row of tiles. */
export class TileSet {
  private readonly rows = new Map<number, Set<number>>();
  /** Side of the tiles, page pixels. */
  readonly size: number;

  constructor(size = strokeTileSize) {
    this.size = size;
  }

  /** Adds the tiles under a rectangle cut to a w × h layer; returns the runs of tiles that are new. */
  add(rect: Rect, w: number, h: number): Rect[] {
    const r = clipRect(rect, w, h);
    if (!r) return [];
    const T = this.size;
    const runs: Rect[] = [];
    for (let ty = Math.floor(r.y / T); ty <= Math.floor((r.y + r.h - 1) / T); ty++) {
      let row = this.rows.get(ty);
      if (!row) this.rows.set(ty, (row = new Set()));
      let start = -1;
      const x1 = Math.floor((r.x + r.w - 1) / T);
      for (let tx = Math.floor(r.x / T); tx <= x1 + 1; tx++) {
        const fresh = tx <= x1 && !row.has(tx);
        if (fresh) {
          row.add(tx);
          if (start < 0) start = tx;
        } else if (start >= 0) {
          runs.push(tileRun(T, start, tx, ty, w, h));
          start = -1;
        }
      }
    }
    return runs;
  }

  /** Every tile as runs along the rows, cut to a w × h layer. */
  runs(w: number, h: number): Rect[] {
    const runs: Rect[] = [];
    for (const [ty, row] of this.rows) {
      const xs = [...row].sort((a, b) => a - b);
      let start = 0;
      for (let i = 1; i <= xs.length; i++) {
        if (i < xs.length && xs[i] === xs[i - 1] + 1) continue;
        runs.push(tileRun(this.size, xs[start], xs[i - 1] + 1, ty, w, h));
        start = i;
      }
    }
    return runs;
  }
}

// Tiles tx0 ≤ tx < tx1 of row ty (tiles of side T), cut to the layer.
function tileRun(T: number, tx0: number, tx1: number, ty: number, w: number, h: number): Rect {
  const x = tx0 * T;
  const y = ty * T;
  return { x, y, w: Math.min(w, tx1 * T) - x, h: Math.min(h, y + T) - y };
}

/** The pixels a stroke's tiles held before the stroke. */
export class StrokeSnapshot {
  private readonly tiles = new TileSet();
  private blocks: SnapshotBlock[] = [];
  private bounds: Rect | null = null;

  /** The region captured so far, or null. */
  get rect(): Rect | null {
    return this.bounds;
  }

  /** Adds the tiles under a region of the layer; only tiles not captured before are read. */
  extend(ctx: CanvasRenderingContext2D, rect: Rect): void {
    for (const run of this.tiles.add(rect, ctx.canvas.width, ctx.canvas.height)) {
      this.blocks.push({ rect: run, before: ctx.getImageData(run.x, run.y, run.w, run.h) });
      this.bounds = unionRect(this.bounds, run);
    }
  }

  /** The captured blocks and the rectangle around them, or null when none was captured; the snapshot is emptied. */
  finalize(): { rect: Rect; blocks: SnapshotBlock[] } | null {
    const rect = this.bounds;
    const blocks = this.blocks;
    this.dispose();
    return rect ? { rect, blocks } : null;
  }

  /** Forgets the captured pixels. */
  dispose(): void {
    this.blocks = [];
    this.bounds = null;
  }
}

/** Puts the blocks' "before" pixels back into a layer. */
export function restoreBlocks(ctx: CanvasRenderingContext2D, blocks: readonly SnapshotBlock[]): void {
  for (const b of blocks) ctx.putImageData(b.before, b.rect.x, b.rect.y);
}

/**
 * An undo entry for a stroke kept as blocks: undo puts the "before" pixels back, redo the
 * pixels the blocks held after the stroke. Those are read on the first undo, when the layer
 * holds exactly what the stroke left (every later change has been undone by then), so the
 * stroke's own end reads nothing back. The page is made live first.
 */
export function blocksUndoEntry(
  store: Pick<PageRasterStore, 'getLayerCanvas' | 'markDirty'>,
  pageId: string,
  layerId: string,
  taken: { rect: Rect; blocks: SnapshotBlock[] },
  label: string,
): UndoEntry {
  let after: ImageData[] | null = null;
  const parts = taken.blocks.map((b) => b.rect);
  const layer = async () => context2d(await store.getLayerCanvas(pageId, layerId));
  return {
    label,
    // The pixels after the stroke are counted from the start: the first undo reads them.
    bytes: 2 * taken.blocks.reduce((n, b) => n + b.before.data.byteLength, 0),
    undo: async () => {
      const ctx = await layer();
      after ??= taken.blocks.map(({ rect: r }) => ctx.getImageData(r.x, r.y, r.w, r.h));
      restoreBlocks(ctx, taken.blocks);
      store.markDirty(pageId, layerId, taken.rect, parts);
    },
    redo: async () => {
      const ctx = await layer();
      taken.blocks.forEach((b, i) => ctx.putImageData(after![i], b.rect.x, b.rect.y));
      store.markDirty(pageId, layerId, taken.rect, parts);
    },
  };
}
