// Carrying a row plan out: the pixels of each row band move on every layer (hidden ones
// too), then the cuts follow their rows. Layers are matched by position, so a row moved
// onto a page with fewer layers gives that page the missing ones.

import { areaHasPixels, context2d, createCanvas, releaseCanvas } from './canvas';
import { toPixelRect, type Geometry, type Rect } from './geometry';
import { appendPage } from './pageOps';
import type { PageRasterStore } from './rasterStore';
import { createLayer, rowsPerPage, type Layer, type Page, type Project } from './records';
import { remapCuts, type LostBand, type PlanRecord, type RowPlan } from './rowPlan';

/** The store operations band moves need. */
export type BandStore = Pick<
  PageRasterStore,
  | 'getLayerCanvas'
  | 'markDirty'
  | 'hasLayer'
  | 'addLayer'
  | 'hasPage'
  | 'registerPage'
  | 'removePage'
  | 'moveBands'
>;

/** What moving bands needs: pages by index (their layer lists may grow), band rectangles and a layer supplier. */
export interface BandMoveContext {
  store: BandStore;
  /** Working copies: `ensureLayerAt` may append to their layer lists. */
  pages: Page[];
  /** A row's band in page pixels. */
  bandRectPx(row: number): Rect;
  rows: number;
  /** Supplies a layer for position i of a page that has fewer layers. */
  ensureLayerAt?(page: Page, i: number): Layer;
  /**
   * Receives the pixels the plan destroys: the rows cut off a band copied into a lower
   * band, and bands overwritten without being moved elsewhere (blank pieces are left out).
   */
  keepLost?: LostBand[];
}

// The slots a plan overwrites without first moving their content elsewhere.
function overwrittenSlots(plan: RowPlan): number[] {
  const sources = new Set(plan.chain.map((m) => m.from));
  if (plan.temp) sources.add(plan.temp.from);
  const written = new Set([...plan.chain.map((m) => m.to), ...plan.clear]);
  if (plan.temp) written.add(plan.temp.to);
  return [...written].filter((slot) => !sources.has(slot));
}

// A copy of the rows from `y` down of a band, or null when they are blank.
function keepPiece(canvas: HTMLCanvasElement, band: Rect, y: number): HTMLCanvasElement | null {
  const h = band.h - y;
  if (h <= 0 || !areaHasPixels(context2d(canvas), band.x, band.y + y, band.w, h)) return null;
  return copyBand(canvas, { x: band.x, y: band.y + y, w: band.w, h });
}

// Copies a band of a canvas into a new canvas of the band's size.
function copyBand(source: HTMLCanvasElement, band: Rect): HTMLCanvasElement {
  const copy = createCanvas(band.w, band.h);
  context2d(copy).drawImage(source, band.x, band.y, band.w, band.h, 0, 0, band.w, band.h);
  return copy;
}

// Replaces a band with a copy. Bands of different rows may differ by a pixel in height;
// the copy is drawn unscaled and cut at the band's edge, so the row below stays untouched.
function writeBand(target: HTMLCanvasElement, band: Rect, copy: HTMLCanvasElement | null): void {
  const ctx = context2d(target);
  ctx.clearRect(band.x, band.y, band.w, band.h);
  if (!copy) return;
  const w = Math.min(copy.width, band.w);
  const h = Math.min(copy.height, band.h);
  if (w > 0 && h > 0) ctx.drawImage(copy, 0, 0, w, h, band.x, band.y, w, h);
}

/** Moves the pixels of a plan's row bands on every layer of the pages involved. */
export async function moveRowBands(plan: RowPlan, ctx: BandMoveContext): Promise<void> {
  const { store, rows } = ctx;
  const byIndex = new Map(ctx.pages.map((p) => [p.index, p]));
  const place = (slot: number) => {
    const page = byIndex.get(Math.floor(slot / rows));
    if (!page) throw new Error(`no page for slot ${slot}`);
    return { page, band: ctx.bandRectPx(slot % rows) };
  };
  const layerAt = (page: Page, i: number): Layer => {
    let layer = page.layers[i];
    if (!layer) {
      if (!ctx.ensureLayerAt) {
        throw new Error(`page ${page.index} lacks layer index ${i} (provide ensureLayerAt)`);
      }
      layer = ctx.ensureLayerAt(page, i);
    }
    if (!store.hasLayer(page.id, layer.id)) store.addLayer(page.id, layer.id);
    return layer;
  };
  // Copies a source band; with `keepLost`, the rows a lower target band cannot take are kept.
  const copyFrom = async (slot: number, page: Page, i: number, band: Rect, targetH: number) => {
    const canvas = await store.getLayerCanvas(page.id, layerAt(page, i).id);
    if (ctx.keepLost && targetH < band.h) {
      const image = keepPiece(canvas, band, targetH);
      if (image) ctx.keepLost.push({ slot, layer: i, y: targetH, image });
    }
    return copyBand(canvas, band);
  };
  // Writes copies (by layer position) into a band; the target's further layers are cleared.
  const writeAll = async (page: Page, band: Rect, copies: HTMLCanvasElement[]) => {
    const count = Math.max(copies.length, page.layers.length);
    for (let i = 0; i < count; i++) {
      const layer = layerAt(page, i);
      const canvas = await store.getLayerCanvas(page.id, layer.id);
      writeBand(canvas, band, copies[i] ?? null);
      store.markDirty(page.id, layer.id, band);
    }
  };

  let buffers: HTMLCanvasElement[] = [];
  try {
    if (ctx.keepLost) {
      for (const slot of overwrittenSlots(plan)) {
        const { page, band } = place(slot);
        for (let i = 0; i < page.layers.length; i++) {
          if (!store.hasLayer(page.id, page.layers[i].id)) continue;
          const image = keepPiece(await store.getLayerCanvas(page.id, page.layers[i].id), band, 0);
          if (image) ctx.keepLost.push({ slot, layer: i, y: 0, image });
        }
      }
    }
    if (plan.temp) {
      const { page, band } = place(plan.temp.from);
      const targetH = place(plan.temp.to).band.h;
      for (let i = 0; i < page.layers.length; i++)
        buffers.push(await copyFrom(plan.temp.from, page, i, band, targetH));
    }
    for (const move of plan.chain) {
      const source = place(move.from);
      const target = place(move.to);
      for (let i = 0; i < source.page.layers.length; i++) {
        const copy = await copyFrom(move.from, source.page, i, source.band, target.band.h);
        try {
          const layer = layerAt(target.page, i);
          const canvas = await store.getLayerCanvas(target.page.id, layer.id);
          writeBand(canvas, target.band, copy);
          store.markDirty(target.page.id, layer.id, target.band);
        } finally {
          releaseCanvas(copy);
        }
      }
      for (let i = source.page.layers.length; i < target.page.layers.length; i++) {
        const layer = target.page.layers[i];
        const canvas = await store.getLayerCanvas(target.page.id, layer.id);
        writeBand(canvas, target.band, null);
        store.markDirty(target.page.id, layer.id, target.band);
      }
    }
    if (plan.temp) {
      const { page, band } = place(plan.temp.to);
      await writeAll(page, band, buffers);
    }
    for (const slot of plan.clear) {
      const { page, band } = place(slot);
      await writeAll(page, band, []);
    }
  } finally {
    for (const b of buffers) releaseCanvas(b);
    buffers = [];
  }
}

/** Puts pixels a plan destroyed back into their bands, on the layers at their positions. */
export async function restoreLostBands(lost: readonly LostBand[], ctx: BandMoveContext): Promise<void> {
  const byIndex = new Map(ctx.pages.map((p) => [p.index, p]));
  for (const piece of lost) {
    const page = byIndex.get(Math.floor(piece.slot / ctx.rows));
    const layer = page?.layers[piece.layer];
    if (!page || !layer || !ctx.store.hasLayer(page.id, layer.id)) continue;
    const band = ctx.bandRectPx(piece.slot % ctx.rows);
    const rect = { x: band.x, y: band.y + piece.y, w: band.w, h: band.h - piece.y };
    writeBand(await ctx.store.getLayerCanvas(page.id, layer.id), rect, piece.image);
    ctx.store.markDirty(page.id, layer.id, rect);
  }
}

/** Releases the pixels a record kept. */
export function releaseLost(record: PlanRecord): void {
  for (const piece of record.lost ?? []) releaseCanvas(piece.image);
  record.lost = undefined;
}

/** Bytes the pixels a record keeps take. */
export function lostBytes(record: PlanRecord): number {
  let bytes = 0;
  for (const piece of record.lost ?? []) bytes += piece.image.width * piece.image.height * 4;
  return bytes;
}

/** The name a layer added at position i gets: that of the first page's layer there, else "Layer i+1". */
export function layerNameAt(pages: readonly Page[], i: number): string {
  for (const page of pages) if (page.layers[i]) return page.layers[i].name;
  return `Layer ${i + 1}`;
}

/** How `applyRowPlan` treats the pixels a plan destroys. */
export interface ApplyOptions {
  /**
   * The plan given is the inverse of the plan the record was made with: the pixels that
   * plan destroyed are put back after the moves, so the undo restores every pixel.
   */
  undo?: boolean;
}

/**
 * Carries a plan out on the store and the cut list and answers the new project. A record
 * remembers the page the plan appended or removed, so its undo and redo use the same page,
 * and the pixels the plan destroys, which the undo (`options.undo`) puts back.
 */
export function applyRowPlan(
  project: Project,
  store: BandStore,
  plan: RowPlan,
  geometry: Geometry,
  record?: PlanRecord,
  options: ApplyOptions = {},
): Promise<Project> {
  return store.moveBands(() => applyRowPlanNow(project, store, plan, geometry, record, options));
}

async function applyRowPlanNow(
  project: Project,
  store: BandStore,
  plan: RowPlan,
  geometry: Geometry,
  record: PlanRecord | undefined,
  options: ApplyOptions,
): Promise<Project> {
  let current = project;
  if (plan.appendPage) {
    const appended = appendPage(current, store, record?.page);
    current = appended.project;
    if (record) record.page = appended.page;
  }
  const original = current.sheet.pages;
  let pages = original.map((p) => ({ ...p, layers: [...p.layers] }));
  const keepLost: LostBand[] | undefined = record && !options.undo ? [] : undefined;
  const bands: BandMoveContext = {
    store,
    pages,
    bandRectPx: (row) => toPixelRect(geometry.rowBand(row), project.resolutionK),
    rows: rowsPerPage,
    ensureLayerAt(page, i) {
      while (page.layers.length <= i) page.layers.push(createLayer(layerNameAt(pages, page.layers.length)));
      return page.layers[i];
    },
    keepLost,
  };
  try {
    await moveRowBands(plan, bands);
    if (options.undo && record?.lost) await restoreLostBands(record.lost, bands);
  } catch (error) {
    for (const piece of keepLost ?? []) releaseCanvas(piece.image);
    throw error;
  }
  if (record && keepLost) {
    releaseLost(record);
    record.lost = keepLost;
  }
  // Keep the records of pages whose layers did not grow.
  pages = pages.map((p, i) => (p.layers.length === original[i].layers.length ? original[i] : p));
  let cuts = remapCuts(current.cuts, pages, plan, rowsPerPage);
  if (plan.removeAppendedPage && pages.length > 1) {
    const last = pages[pages.length - 1];
    if (!cuts.some((c) => c.pageId === last.id)) {
      store.removePage(last.id);
      pages = pages.slice(0, -1);
      cuts = cuts.filter((c) => c.pageId !== last.id);
      if (record) record.page = last;
    }
  }
  return { ...current, sheet: { ...current.sheet, pages }, cuts };
}
