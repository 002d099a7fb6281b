// Which cells of each sheet row hold ink, and the cut list kept in step with it: a row
// that receives ink becomes a cut, a cut whose row lost all content is kept aside as a
// tombstone and comes back, same record, when the row gets content again.

import { context2d } from './canvas';
import { freeBuffer } from './pixelWorkers';
import type { Rect } from './geometry';
import { inflateRect, intersectRect } from './rects';
import type { LayerMip, PageRasterStore } from './rasterStore';
import { createCut, rowsPerPage, slotKey, sortCuts, type Cut, type Layer, type Project } from './records';

/** The cells examined in every row; the cut-number cell is not. */
export const inkKinds = ['picture', 'scene', 'action', 'dialogue', 'dur'] as const;

/** A cell kind the ink detection examines. */
export type InkKind = (typeof inkKinds)[number];

/** Full-size pixels of ink that make the picture cell inked. */
export const inkPicturePx = 400;
/** Full-size pixels of ink that make a text cell inked. */
export const inkTextPx = 120;
/** Page pixels covered by one mip pixel. */
export const mipPixelArea = 64;
/** Least alpha of a mip pixel that counts as ink. */
export const inkAlphaMip = 16;
/** Least alpha of a full-size pixel that counts as ink. */
export const inkAlphaFull = 32;
/** Width of the band around the mip threshold in which the count is repeated at full size. */
export const inkRecountFactor = 2;

/** The ink of one row. */
export interface RowInk {
  /** Any cell of the row holds ink on the visible layers. */
  inkUsed: boolean;
  ink: Record<InkKind, boolean>;
  /** Present and true when the hidden layers hold ink in some cell. */
  hiddenInk?: boolean;
}

/** Cached ink per page and row, computed from the raster store. */
export interface InkCache {
  readonly store: PageRasterStore;
  readonly cellPx: (row: number, kind: InkKind) => Rect;
  readonly rows: number;
  readonly cache: Map<string, RowInk[]>;
  /** The page's rows, or null when the page was never computed whole. */
  get(pageId: string): RowInk[] | null;
  /** Recomputes every row of the page from its layer records. */
  recomputePage(pageId: string, layers: readonly Layer[]): RowInk[];
  /**
   * The page's rows, exact: the rows whose pixels, live state or layer records changed since
   * they were last read are read again now, the others are kept.
   */
  refreshPage(pageId: string, layers: readonly Layer[]): RowInk[];
  /**
   * Marks the rows that changed since the page was last looked at as stale (every row of a
   * page never read whole, or whose layer records changed) and answers the stale rows,
   * ascending; `readRow` reads them one at a time.
   */
  staleRows(pageId: string, layers: readonly Layer[]): number[];
  /**
   * Reads a row marked stale under these layer records; does nothing for any other row. A
   * page read for the first time shows its rows once all are read.
   */
  readRow(pageId: string, row: number, layers: readonly Layer[]): void;
  /** Recomputes one row. */
  recomputeRow(pageId: string, row: number, layers: readonly Layer[]): RowInk;
  /** Whether the given layers hold at least `threshold` pixels of ink in a cell. */
  hasInk(pageId: string, rect: Rect, layers: readonly Layer[], threshold: number): boolean;
}

// Counts pixels of an area whose alpha reaches a limit; areas outside the canvas read as empty.
function countAlpha(ctx: CanvasRenderingContext2D, r: Rect, minAlpha: number, stopAt = Infinity): number {
  if (r.w <= 0 || r.h <= 0) return 0;
  const data = ctx.getImageData(r.x, r.y, r.w, r.h).data;
  let n = 0;
  for (let i = 3; i < data.length && n < stopAt; i += 4) if (data[i] >= minAlpha) n += 1;
  freeBuffer(data.buffer);
  return n;
}

/**
 * The mip pixels lying wholly inside a cell given in page pixels. A mip pixel on the
 * boundary of two cells mixes both, so it counts for neither: ink inside one cell then
 * never marks its neighbour. A cell narrower than a mip pixel keeps one pixel.
 */
export function mipAreaOf(rect: Rect, store: Pick<PageRasterStore, 'pagePx' | 'mipSize'>): Rect {
  const inward = (start: number, size: number, scale: number) => {
    const first = Math.ceil(start * scale);
    const end = Math.floor((start + size) * scale);
    return end > first ? [first, end - first] : [Math.floor(start * scale), 1];
  };
  const [x, w] = inward(rect.x, rect.w, store.mipSize.w / store.pagePx.w);
  const [y, h] = inward(rect.y, rect.h, store.mipSize.h / store.pagePx.h);
  return { x, y, w, h };
}

// Counts the pixels of `area` whose alpha reaches a limit, in pixels read for `box` (which holds it).
function countIn(data: Uint8ClampedArray, box: Rect, area: Rect, minAlpha: number): number {
  let n = 0;
  for (let y = area.y; y < area.y + area.h; y++) {
    let i = ((y - box.y) * box.w + (area.x - box.x)) * 4 + 3;
    for (let x = 0; x < area.w; x++, i += 4) if (data[i] >= minAlpha) n++;
  }
  return n;
}

// The part of a mip's area (mip pixels) its canvas holds, or null; the rest is transparent.
function heldPart(mip: LayerMip, area: Rect): Rect | null {
  return intersectRect(area, { x: mip.x, y: mip.y, w: mip.canvas.width, h: mip.canvas.height });
}

// Pixels of the mip's area with at least that alpha.
function countInMip(mip: LayerMip, area: Rect, minAlpha: number): number {
  const part = heldPart(mip, area);
  if (!part) return 0;
  return countAlpha(context2d(mip.canvas), { ...part, x: part.x - mip.x, y: part.y - mip.y }, minAlpha);
}

function boundsOf(areas: readonly Rect[]): Rect {
  const x = Math.min(...areas.map((a) => a.x));
  const y = Math.min(...areas.map((a) => a.y));
  const w = Math.max(...areas.map((a) => a.x + a.w)) - x;
  const h = Math.max(...areas.map((a) => a.y + a.h)) - y;
  return { x, y, w, h };
}

// What a page's rows were last brought up to date from, and which of them wait to be read again.
interface PageMemo {
  /** The page's store revision when the stale rows were last marked. */
  rev: number;
  /** The layer records (ids and visibility) the rows are counted over. */
  layers: string;
  stale: Set<number>;
  /** The rows of a page never read whole, shown once none is stale. */
  draft: RowInk[] | null;
}

/** An ink cache over a store, with the page-pixel rectangle of each cell. */
export function createInkCache(
  store: PageRasterStore,
  cellPx: (row: number, kind: InkKind) => Rect,
  rows = rowsPerPage,
): InkCache {
  const cache = new Map<string, RowInk[]>();
  const memos = new Map<string, PageMemo>();
  const layersKey = (layers: readonly Layer[]) => layers.map((l) => `${l.id}:${l.visible}`).join(' ');
  const allRows = () => new Set(Array.from({ length: rows }, (_, row) => row));
  const emptyRows = () => Array.from({ length: rows }, () => ({ inkUsed: false, ink: noInk() }));
  // A change reaches the mip a little outside its rectangle (the mip's pixels straddle it),
  // so a row is read again when a change comes this close to any of its cells.
  const reach = 2 * Math.ceil(store.pagePx.w / store.mipSize.w);
  let rowBoxes: Rect[] | null = null;
  const rowBox = (row: number) => {
    rowBoxes ??= Array.from({ length: rows }, (_, r) => boundsOf(inkKinds.map((kind) => cellPx(r, kind))));
    return rowBoxes[row];
  };

  // Whether a cell holds ink, given its count of inked mip pixels over the visible layers:
  // a count close to the threshold is repeated on the full-size pixels when the page is live.
  function decide(
    pageId: string,
    rect: Rect,
    visible: readonly Layer[],
    threshold: number,
    mipCount: number,
  ): boolean {
    const u = Math.max(1, Math.ceil(threshold / mipPixelArea));
    if (mipCount >= Math.ceil(u / 2) && mipCount < u * inkRecountFactor) {
      let sum = 0;
      let anyLive = false;
      for (const layer of visible) {
        const canvas = store.peekLayerCanvas(pageId, layer.id);
        if (!canvas) continue;
        anyLive = true;
        sum += countAlpha(context2d(canvas), rect, inkAlphaFull, threshold - sum);
        if (sum >= threshold) return true;
      }
      if (anyLive) return false;
    }
    return mipCount >= u;
  }

  function hasInk(pageId: string, rect: Rect, layers: readonly Layer[], threshold: number): boolean {
    const visible = layers.filter((l) => l.visible);
    if (visible.length === 0) return false;
    const area = mipAreaOf(rect, store);
    let mipCount = 0;
    for (const layer of visible) {
      mipCount += countInMip(store.getMip(pageId, layer.id), area, inkAlphaMip);
    }
    return decide(pageId, rect, visible, threshold, mipCount);
  }

  // The cells of a row, each layer's mip read once for all of them.
  function cellsWithInk(pageId: string, row: number, layers: readonly Layer[]): Record<InkKind, boolean> {
    const ink = noInk();
    const visible = layers.filter((l) => l.visible);
    if (visible.length === 0) return ink;
    const rects = inkKinds.map((kind) => cellPx(row, kind));
    const areas = rects.map((rect) => mipAreaOf(rect, store));
    const box = boundsOf(areas);
    const counts = areas.map(() => 0);
    for (const layer of visible) {
      const mip = store.getMip(pageId, layer.id);
      const held = heldPart(mip, box);
      if (!held) continue;
      // Read back for every row of every page while a project opens: given back at once
      // rather than left to the engine's next garbage collection.
      const data = context2d(mip.canvas).getImageData(held.x - mip.x, held.y - mip.y, held.w, held.h).data;
      areas.forEach((area, k) => {
        const part = intersectRect(area, held);
        if (part) counts[k] += countIn(data, held, part, inkAlphaMip);
      });
      freeBuffer(data.buffer);
    }
    inkKinds.forEach((kind, k) => {
      const threshold = kind === 'picture' ? inkPicturePx : inkTextPx;
      ink[kind] = decide(pageId, rects[k], visible, threshold, counts[k]);
    });
    return ink;
  }

  function rowInkOf(pageId: string, row: number, layers: readonly Layer[]): RowInk {
    const ink = cellsWithInk(pageId, row, layers);
    const rowInk: RowInk = { inkUsed: inkKinds.some((k) => ink[k]), ink };
    const hidden = layers.filter((l) => !l.visible).map((l) => ({ ...l, visible: true }));
    if (hidden.length > 0) {
      const hiddenCells = cellsWithInk(pageId, row, hidden);
      if (inkKinds.some((k) => hiddenCells[k])) rowInk.hiddenInk = true;
    }
    return rowInk;
  }

  function recomputeRow(pageId: string, row: number, layers: readonly Layer[]): RowInk {
    memos.delete(pageId);
    const rowInk = rowInkOf(pageId, row, layers);
    let list = cache.get(pageId);
    if (!list) {
      list = emptyRows();
      cache.set(pageId, list);
    }
    list[row] = rowInk;
    return rowInk;
  }

  function staleRows(pageId: string, layers: readonly Layer[]): number[] {
    const rev = store.revision(pageId);
    const key = layersKey(layers);
    let memo = memos.get(pageId);
    if (!memo || memo.layers !== key) {
      // Rows counted over other layers are shown until read again, as after any change.
      const kept = cache.get(pageId);
      memo = { rev, layers: key, stale: allRows(), draft: kept ? null : emptyRows() };
      memos.set(pageId, memo);
    } else if (memo.rev !== rev) {
      // The page's revision also moves when it is woken or stored, which changes how its
      // cells are counted: that is logged as a change of the whole page.
      const damage = store.damageSince(pageId, memo.rev);
      for (let row = 0; row < rows; row++) {
        if (damage === null || memo.stale.has(row)) continue;
        if (damage === 'all') memo.stale.add(row);
        else if (intersectRect(inflateRect(damage, reach), rowBox(row))) memo.stale.add(row);
      }
      memo.rev = rev;
    }
    return [...memo.stale].sort((a, b) => a - b);
  }

  function readRow(pageId: string, row: number, layers: readonly Layer[]): void {
    const memo = memos.get(pageId);
    if (!memo || memo.layers !== layersKey(layers) || !memo.stale.has(row)) return;
    const rowInk = rowInkOf(pageId, row, layers);
    const list = memo.draft ?? cache.get(pageId) ?? emptyRows();
    list[row] = rowInk;
    memo.stale.delete(row);
    if (memo.draft && memo.stale.size > 0) return;
    memo.draft = null;
    cache.set(pageId, list);
  }

  function refreshPage(pageId: string, layers: readonly Layer[]): RowInk[] {
    // Mip parts still catching up with a stroke are redrawn first, so that they are logged.
    store.settleMips(pageId);
    for (const row of staleRows(pageId, layers)) readRow(pageId, row, layers);
    return cache.get(pageId)!;
  }

  function recomputePage(pageId: string, layers: readonly Layer[]): RowInk[] {
    memos.delete(pageId);
    return refreshPage(pageId, layers);
  }

  return {
    store,
    cellPx,
    rows,
    cache,
    get: (pageId) => cache.get(pageId) ?? null,
    recomputePage,
    refreshPage,
    staleRows,
    readRow,
    recomputeRow,
    hasInk,
  };
}

function noInk(): Record<InkKind, boolean> {
  return { picture: false, scene: false, action: false, dialogue: false, dur: false };
}

const contentFields = ['scene', 'take', 'action', 'dialogue', 'sound', 'notes'] as const;

/** Whether a row has content: ink on the visible layers, or a cut with texts, a picture or timing. */
export function rowHasContent(rowInk: RowInk | null | undefined, cut: Cut | null | undefined): boolean {
  if (rowInk?.inkUsed) return true;
  if (!cut) return false;
  if (contentFields.some((f) => typeof cut[f] === 'string' && cut[f] !== '')) return true;
  return !!cut.refImage || cut.start !== undefined || cut.end !== undefined || cut.durationSec !== undefined;
}

/** The slots that have content, ascending. */
export function usedSlots(inkCache: Pick<InkCache, 'get'>, project: Project): number[] {
  const byKey = new Map(project.cuts.map((c) => [slotKey(c.pageId, c.row), c]));
  const slots: number[] = [];
  for (const page of project.sheet.pages) {
    const rows = inkCache.get(page.id);
    for (let row = 0; row < rowsPerPage; row++) {
      if (rowHasContent(rows?.[row], byKey.get(slotKey(page.id, row)))) {
        slots.push(page.index * rowsPerPage + row);
      }
    }
  }
  return slots.sort((a, b) => a - b);
}

/** The project with its cuts aligned to the ink; the same record when nothing changed. */
export function syncCutsWithInk(
  project: Project,
  inkOf: (pageId: string) => RowInk[] | null | undefined,
  tombstones: Map<string, Cut>,
): Project {
  const pageIds = new Set(project.sheet.pages.map((p) => p.id));
  let changed = false;
  const byKey = new Map<string, Cut>();
  for (const cut of project.cuts) {
    if (!pageIds.has(cut.pageId)) {
      changed = true;
      continue;
    }
    const key = slotKey(cut.pageId, cut.row);
    const other = byKey.get(key);
    // A row holds one cut: of two, the one carrying texts or timing stays.
    if (other) changed = true;
    if (!other || (!rowHasContent(null, other) && rowHasContent(null, cut))) byKey.set(key, cut);
  }
  const kept: Cut[] = [];
  for (const page of project.sheet.pages) {
    const rows = inkOf(page.id);
    for (let row = 0; row < rowsPerPage; row++) {
      const key = slotKey(page.id, row);
      const cut = byKey.get(key);
      if (!rows) {
        if (cut) kept.push(cut);
        continue;
      }
      const rowInk = rows[row];
      if (cut) {
        if (rowHasContent(rowInk, cut) || rowInk?.hiddenInk) {
          kept.push(cut);
        } else {
          tombstones.set(key, cut);
          changed = true;
        }
      } else if (rowInk?.inkUsed) {
        const stone = tombstones.get(key);
        if (stone) tombstones.delete(key);
        kept.push(stone ? { ...stone, pageId: page.id, row } : createCut(page.id, row));
        changed = true;
      }
    }
  }
  return changed ? { ...project, cuts: sortCuts(kept, project.sheet.pages) } : project;
}
