// The pixels of every layer of every page. A layer of a page at the default resolution
// is about 122 MiB, so at most two pages are live (full-size canvases); the others keep
// their layers as PNG images. Every layer also keeps a one-eighth mip that readers use
// without waking its page, held only over the part of the page that has ink. Revisions
// and a short damage log let renderers repaint only what changed and savers write only
// layers whose content changed.

import { areaHasPixels, context2d, createCanvas, downsampleInto, inkPart, releaseCanvas } from './canvas';
import { MipCatchUp } from './mipCatchUp';
import type { Rect, Size } from './geometry';
import { inflateRect, intersectRect } from './rects';
import {
  framePacer,
  freeBuffer,
  mipInkMargin,
  pixelWorkerCount,
  pixelWorkers,
  putPacer,
  putPixelsInBands,
  type DecodedMip,
} from './pixelWorkers';

/** One logged change of a page: the revision it produced and its rectangle (null: all). */
export interface DamageEntry {
  rev: number;
  rect: Rect | null;
}

/** Entries of the damage log kept per page. */
export const damageLogLength = 48;
/** Pages kept live at once. */
export const defaultMaxLivePages = 2;
/** Page pixels per mip pixel along each side. */
export const mipFactor = 8;

/** The size of a whole mip of a page `pagePx` in size. */
export function mipSizeOf(pagePx: Size): Size {
  return { w: Math.ceil(pagePx.w / mipFactor), h: Math.ceil(pagePx.h / mipFactor) };
}

// How far past an area a redraw of its mip reads the page: the mip pixels are whole and one
// more right and below, and smoothing reads a few pixels beyond those.
const mipReadReach = 3 * mipFactor;

/**
 * A layer's mip: its pixels from (`x`, `y`) on are those of `canvas`, and every mip pixel
 * outside the canvas is transparent. A layer without ink shares one empty canvas.
 */
export interface LayerMip {
  readonly canvas: HTMLCanvasElement;
  readonly x: number;
  readonly y: number;
}

/** What `damageSince` answers: nothing, a rectangle, or everything. */
export type Damage = null | Rect | 'all';

/** Encoding and decoding of layer images; tests replace them to force failures. */
export interface RasterCodec {
  /** `version` changes whenever the canvas is drawn on, so a reading in steps can tell a mixed one. */
  encodePng(canvas: HTMLCanvasElement, version?: () => number): Promise<Blob>;
  /** Decodes to straight RGBA pixels at the image's own size. */
  decodePixels(image: Blob): Promise<ImageData>;
  /** Takes back decoded pixels once they have been put, for a later decode to fill again. */
  recycle(pixels: ImageData): void;
  /**
   * The image's mip: decoded scaled to `half`, then halved step by step down to `mip`, as the
   * part with ink; the store frees its pixels once put.
   */
  decodeMip(image: Blob, half: Size, mip: Size): Promise<DecodedMip>;
}

// Imported images decoded ahead of their turn in the queue.
const importDecodesAtOnce = pixelWorkerCount;
// Full-size canvases of stored pages kept for the next page that wakes. New memory of this
// size costs several times what refilling memory does, so a page switch reuses them; they
// are freed when no page has woken for a while.
const spareCanvasLimit = 8;
// What every read, wake and import of a closed store fails with.
const closedText = 'the project was closed';
/** How long spare canvases are kept without a page waking. */
export const defaultSpareIdleMs = 20_000;

/** Options of a store besides its page size. */
export interface RasterStoreOptions {
  maxLivePages?: number;
  codec?: Partial<RasterCodec>;
  spareIdleMs?: number;
}

interface LayerSlot {
  /** The full-size canvas while the page is live. */
  canvas: HTMLCanvasElement | null;
  /** The live canvas has been marked dirty or filled from an image since it became live. */
  inked: boolean;
  /** The PNG of an evicted layer, or null when the layer is blank; for a live layer, its last encoding. */
  blob: Blob | null;
  /** The stored image still shows exactly what the live canvas holds. */
  blobCurrent: boolean;
  /** Changes of the live canvas's pixels, so that an encoding knows whether it is still current. */
  edits: number;
  /** Union of the live canvas's changed areas: no pixel outside it can be set. */
  touched: Rect | null;
  mip: LayerMip;
  /** The mip holds no more than its ink needs: made by a decode or cut since it was drawn on. */
  mipCut: boolean;
  /** Raised from the store's counter whenever the layer's content may have changed. */
  revision: number;
}

interface StorePage {
  id: string;
  layerOrder: string[];
  layers: Map<string, LayerSlot>;
  revision: number;
  contentRevision: number;
  damage: DamageEntry[];
}

interface ExpectedPage {
  arrived: Promise<void>;
  resolve: () => void;
  /** When a reader first waited for the page (0: none yet); a later wait counts more. */
  wantedAt: number;
}

/** Memory held by a store, by kind, in bytes. */
export interface RasterMemory {
  liveCanvasBytes: number;
  /** Full-size canvases of stored pages kept for the next page that wakes. */
  spareCanvasBytes: number;
  mipBytes: number;
  imageBytes: number;
}

function unionRect(a: Rect | null, b: Rect): Rect {
  if (!a) return { ...b };
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return {
    x,
    y,
    w: Math.max(a.x + a.w, b.x + b.w) - x,
    h: Math.max(a.y + a.h, b.y + b.h) - y,
  };
}

// A changed area at least this share of the page (1/n) scales straight from the page canvas.
const directMipSourceShare = 8;

// Attempts at encoding a page that is drawn on while it is being evicted.
const evictAttempts = 4;

/** The pixels of all layers of all pages of one editing session. */
export class PageRasterStore {
  readonly pagePx: Size;
  readonly maxLivePages: number;
  readonly mipSize: Size;
  // The first halving of the mip's chain, which a scaled decode makes off the main thread.
  private readonly halfSize: Size;
  private pages = new Map<string, StorePage>();
  private liveOrder: string[] = [];
  private version = 0;
  private listeners = new Set<() => void>();
  private queue: Promise<unknown> = Promise.resolve();
  private blankMip: LayerMip | null = null;
  private codec: RasterCodec;
  private importTurnsFree = importDecodesAtOnce;
  private importTurnsWaiting: (() => void)[] = [];
  // Imported pictures whose decodes end together are put one slice of work at a time, with a
  // frame of the page between slices.
  private importPace = framePacer();
  private bandMoves = 0;
  private spareCanvases: HTMLCanvasElement[] = [];
  private readonly spareIdleMs: number;
  private spareTimer: ReturnType<typeof setTimeout> | undefined;
  // Counts the times a canvas was kept as a spare, so a release under way knows it is stale.
  private spareRound = 0;
  // One counter for the revisions of all layers, so that a layer removed and added again
  // under the same id never repeats a revision its former self had.
  private layerRevisions = 0;
  // Above every revision a removed page reached: a page made again under the same id starts
  // here, so that a revision read from its former self never matches it.
  private pageRevisionFloor = 0;
  // Mip parts of a change that are redrawn over the next frames; each shows up as it is.
  private readonly mipCatchUp = new MipCatchUp<LayerSlot>((pageId, areas) => {
    const page = this.pages.get(pageId);
    if (page) this.bump(page, false, areas.reduce<Rect | null>(unionRect, null));
  });
  // Pages whose pictures an opening has still to import, with the readers waiting for them.
  private pagesComing = new Map<string, ExpectedPage>();
  private waitStamp = 0;
  private closed = false;

  constructor(pagePx: Size, options: RasterStoreOptions = {}) {
    this.pagePx = { w: pagePx.w, h: pagePx.h };
    this.maxLivePages = options.maxLivePages ?? defaultMaxLivePages;
    this.mipSize = mipSizeOf(pagePx);
    this.halfSize = {
      w: Math.max(this.mipSize.w, Math.ceil(pagePx.w / 2)),
      h: Math.max(this.mipSize.h, Math.ceil(pagePx.h / 2)),
    };
    this.spareIdleMs = options.spareIdleMs ?? defaultSpareIdleMs;
    this.codec = {
      encodePng: options.codec?.encodePng ?? ((canvas, version) => pixelWorkers.encodePng(canvas, version)),
      decodePixels: options.codec?.decodePixels ?? ((image) => pixelWorkers.decodePixels(image)),
      recycle: options.codec?.recycle ?? ((pixels) => pixelWorkers.recycle(pixels)),
      decodeMip: options.codec?.decodeMip ?? ((image, half, mip) => pixelWorkers.decodeMip(image, half, mip)),
    };
  }

  /**
   * Runs work that moves pixels between sheet rows. Until it ends the rows hold half-moved
   * drawings, so whoever reads ink per row (`movingBands`) waits for it to finish.
   */
  async moveBands<T>(work: () => Promise<T>): Promise<T> {
    this.bandMoves++;
    try {
      return await work();
    } finally {
      this.bandMoves--;
      this.notify();
    }
  }

  /** Whether work of `moveBands` is running. */
  get movingBands(): boolean {
    return this.bandMoves > 0;
  }

  /** Adds a page with one blank layer per id. */
  registerPage(pageId: string, layerIds: readonly string[]): void {
    if (this.pages.has(pageId)) throw new Error(`page already registered: ${pageId}`);
    const layers = new Map<string, LayerSlot>();
    for (const id of layerIds) layers.set(id, this.emptySlot());
    this.pages.set(pageId, {
      id: pageId,
      layerOrder: [...layerIds],
      layers,
      revision: this.pageRevisionFloor,
      contentRevision: 0,
      damage: [],
    });
    this.notify();
  }

  /** Adds a blank layer at the end of the page's layer order. */
  addLayer(pageId: string, layerId: string): void {
    const page = this.page(pageId);
    if (page.layers.has(layerId)) throw new Error(`layer already exists: ${layerId}`);
    page.layers.set(layerId, this.emptySlot());
    page.layerOrder.push(layerId);
    this.bump(page, true, null);
  }

  /** Drops a layer and its pixels. */
  removeLayer(pageId: string, layerId: string): void {
    const page = this.page(pageId);
    const slot = page.layers.get(layerId);
    if (slot) this.settleSlot(slot);
    page.layers.delete(layerId);
    page.layerOrder = page.layerOrder.filter((id) => id !== layerId);
    this.bump(page, true, null);
  }

  /** Drops a page and its pixels; an unknown page is ignored. */
  removePage(pageId: string): void {
    this.settleMips(pageId);
    const page = this.pages.get(pageId);
    if (!page) return;
    this.pages.delete(pageId);
    this.pageRevisionFloor = Math.max(this.pageRevisionFloor, page.revision + 1);
    this.pageArrived(pageId);
    this.liveOrder = this.liveOrder.filter((id) => id !== pageId);
    this.notify();
  }

  /** Whether the page is registered. */
  hasPage(pageId: string): boolean {
    return this.pages.has(pageId);
  }

  /** Whether the page has that layer. */
  hasLayer(pageId: string, layerId: string): boolean {
    return this.pages.get(pageId)?.layers.has(layerId) ?? false;
  }

  /** The page's layer ids in the order they were registered or added. */
  layerIds(pageId: string): string[] {
    return [...this.page(pageId).layerOrder];
  }

  /** The ids of the live pages, most recently made live first. */
  livePageIds(): string[] {
    return [...this.liveOrder];
  }

  /**
   * The live canvas of a layer, or null; never wakes the page. Parts of a change still on
   * their way into it (`markDirtyLater`) are written first, so it holds every change made.
   */
  peekLayerCanvas(pageId: string, layerId: string): HTMLCanvasElement | null {
    const slot = this.pages.get(pageId)?.layers.get(layerId);
    if (!slot?.canvas) return null;
    this.settleSlot(slot);
    return slot.canvas;
  }

  /**
   * The live canvas of a layer as it stands, or null: for the screen, which keeps showing
   * a change itself over the parts not yet written into the canvas.
   */
  shownLayerCanvas(pageId: string, layerId: string): HTMLCanvasElement | null {
    return this.pages.get(pageId)?.layers.get(layerId)?.canvas ?? null;
  }

  /** True only for a live layer that nothing has drawn into since it became live. */
  isLayerBlank(pageId: string, layerId: string): boolean {
    const slot = this.pages.get(pageId)?.layers.get(layerId);
    return !!slot?.canvas && !slot.inked;
  }

  /**
   * Tells the store that pixels of a live canvas changed within rect (page pixels); `parts`,
   * when given, are the only places inside it that changed (the tiles of a long stroke), and
   * only they are drawn again into the mip. With `caught`, the parts' mip is redrawn over the
   * next frames instead of now: each part is logged as damage when its mip is redrawn, and
   * `caught(part)` runs then; until that, whoever shows the page keeps showing the change
   * itself over the part (`shownMip` is behind there, `getMip` catches up first).
   */
  markDirty(
    pageId: string,
    layerId: string,
    rect: Rect,
    parts?: readonly Rect[],
    caught?: (part: Rect) => void,
  ): void {
    this.changed(pageId, layerId, rect, parts, caught, null);
  }

  /**
   * A change of a live layer whose pixels go into the canvas over the next frames, part by
   * part: `write(part, canvas)` puts a part's pixels there just before its mip is redrawn,
   * and `caught(part)` runs after. The revisions move now (a save sees the change at once),
   * each part is logged as damage when written. Whoever reads the layer (`peekLayerCanvas`,
   * `getLayerCanvas`, `exportLayerBlob`, `getMip`, another change, storing or removing the
   * page or layer) has every waiting part written first; only `shownLayerCanvas` and
   * `shownMip` see the layer as it stands, and the screen shows the change itself over the
   * parts still waiting.
   */
  markDirtyLater(
    pageId: string,
    layerId: string,
    rect: Rect,
    parts: readonly Rect[],
    write: (part: Rect, canvas: HTMLCanvasElement) => void,
    caught: (part: Rect) => void,
  ): void {
    if (!this.shownLayerCanvas(pageId, layerId)) throw new Error(`layer not live: ${pageId}/${layerId}`);
    this.changed(pageId, layerId, rect, parts, caught, write);
  }

  private changed(
    pageId: string,
    layerId: string,
    rect: Rect,
    parts: readonly Rect[] | undefined,
    caught: ((part: Rect) => void) | undefined,
    write: ((part: Rect, canvas: HTMLCanvasElement) => void) | null,
  ): void {
    const page = this.page(pageId);
    const slot = this.slot(page, layerId);
    // Parts of earlier changes first, so the mip ends as if every change had been redrawn at once.
    this.settleSlot(slot);
    const left = Math.max(0, Math.floor(rect.x));
    const top = Math.max(0, Math.floor(rect.y));
    const clipped: Rect = {
      x: left,
      y: top,
      w: Math.min(this.pagePx.w - left, Math.ceil(rect.x + rect.w) - left),
      h: Math.min(this.pagePx.h - top, Math.ceil(rect.y + rect.h) - top),
    };
    const empty = !(clipped.w > 0 && clipped.h > 0);
    slot.revision = ++this.layerRevisions;
    const later = !!caught && !empty && !!slot.canvas;
    if (!later && write && slot.canvas) for (const part of parts ?? [clipped]) write(part, slot.canvas);
    if (caught && !later) for (const part of parts ?? [clipped]) caught(part);
    if (slot.canvas) {
      slot.inked = true;
      if (empty) return;
      slot.blobCurrent = false;
      slot.edits += 1;
      slot.touched = unionRect(slot.touched, clipped);
      // The parts whose pixels are still to go in. A part's mip is redrawn from the layer
      // around it too (its last mip pixels reach past it, and smoothing reads further), so
      // every part there goes in first: its mip then ends as if all had gone in at once.
      const unwritten = later && write ? [...(parts ?? [clipped])] : [];
      const writeAround = (area: Rect, canvas: HTMLCanvasElement) => {
        for (let i = 0; i < unwritten.length;) {
          if (intersectRect(unwritten[i], area)) write!(unwritten.splice(i, 1)[0], canvas);
          else i += 1;
        }
      };
      for (const part of parts ?? [clipped]) {
        const x0 = Math.max(part.x, clipped.x);
        const y0 = Math.max(part.y, clipped.y);
        const x1 = Math.min(part.x + part.w, clipped.x + clipped.w);
        const y1 = Math.min(part.y + part.h, clipped.y + clipped.h);
        const piece = x1 > x0 && y1 > y0 ? { x: x0, y: y0, w: x1 - x0, h: y1 - y0 } : null;
        if (!later) {
          if (piece) this.updateMip(slot, slot.canvas, piece, !!parts);
          continue;
        }
        const redraw = () => {
          if (!slot.canvas) return null;
          writeAround(piece ? inflateRect(piece, mipReadReach) : part, slot.canvas);
          if (!piece) return null;
          this.updateMip(slot, slot.canvas, piece, !!parts);
          return piece;
        };
        this.mipCatchUp.add(slot, pageId, redraw, () => caught!(part));
      }
    }
    if (!later) {
      this.bump(page, true, empty ? null : clipped);
      return;
    }
    // The content changed, but nothing shown did: each part is logged as it is redrawn.
    page.contentRevision += 1;
    this.notify();
  }

  /**
   * Writes and redraws now the parts of changes to the page's layers (of every page, without
   * one) still waiting.
   */
  settleMips(pageId?: string): void {
    const which = this.slotsOf(pageId);
    if (which !== null) this.mipCatchUp.settle(which);
  }

  /** Whether mip parts of the page's layers (of any page, without one) still wait to be redrawn. */
  mipsCatchingUp(pageId?: string): boolean {
    const which = this.slotsOf(pageId);
    return which !== null && this.mipCatchUp.has(which);
  }

  // Picks the layers of the page (undefined: of every page); null for a page not here.
  private slotsOf(pageId?: string): ((slot: LayerSlot) => boolean) | undefined | null {
    if (pageId === undefined) return undefined;
    const page = this.pages.get(pageId);
    if (!page) return null;
    const slots = new Set(page.layers.values());
    return (slot) => slots.has(slot);
  }

  private settleSlot(slot: LayerSlot): void {
    this.mipCatchUp.settle((s) => s === slot);
  }

  /**
   * The layer's mip as it stands, parts of a change still being redrawn included: for the
   * screen, which keeps showing the change itself over those parts.
   */
  shownMip(pageId: string, layerId: string): LayerMip {
    const slot = this.pages.get(pageId)?.layers.get(layerId);
    if (slot) return slot.mip;
    return this.getMip(pageId, layerId);
  }

  /** The layer's mip, or the shared empty mip for an unknown page or layer. */
  getMip(pageId: string, layerId: string): LayerMip {
    const slot = this.pages.get(pageId)?.layers.get(layerId);
    if (slot) {
      this.settleSlot(slot);
      return slot.mip;
    }
    return this.sharedBlankMip();
  }

  private sharedBlankMip(): LayerMip {
    return (this.blankMip ??= { canvas: createCanvas(0, 0), x: 0, y: 0 });
  }

  // Gives a layer the shared empty mip, freeing its own.
  private clearMip(slot: LayerSlot): void {
    const blank = this.sharedBlankMip();
    if (slot.mip !== blank) releaseCanvas(slot.mip.canvas);
    slot.mip = blank;
    slot.mipCut = true;
  }

  // The layer's mip, holding the area (mip pixels). A change beyond the part it holds makes
  // it whole at once: the layer is being drawn on, and a long stroke would otherwise grow it
  // again and again, copying it each time, while the pen is down.
  private mipOver(slot: LayerSlot, area: Rect): LayerMip {
    const own = slot.mip !== this.sharedBlankMip();
    const { canvas, x, y } = slot.mip;
    const inside =
      own &&
      area.x >= x &&
      area.y >= y &&
      area.x + area.w <= x + canvas.width &&
      area.y + area.h <= y + canvas.height;
    if (inside) return slot.mip;
    const mip = { canvas: createCanvas(this.mipSize.w, this.mipSize.h), x: 0, y: 0 };
    if (own) {
      if (canvas.width > 0 && canvas.height > 0) context2d(mip.canvas).drawImage(canvas, x, y);
      releaseCanvas(canvas);
    }
    slot.mip = mip;
    slot.mipCut = false;
    return mip;
  }

  // Puts a decoded mip in place of the layer's own.
  private putMip(slot: LayerSlot, decoded: DecodedMip): void {
    this.clearMip(slot);
    const { pixels } = decoded;
    if (!pixels) return;
    const canvas = createCanvas(pixels.width, pixels.height);
    context2d(canvas).putImageData(pixels, 0, 0);
    freeBuffer(pixels.data.buffer);
    slot.mip = { canvas, x: decoded.x, y: decoded.y };
  }

  /** The page's revision; -1 for an unknown page. */
  revision(pageId: string): number {
    return this.pages.get(pageId)?.revision ?? -1;
  }

  /** The page's content revision (pixels or layers changed); -1 for an unknown page. */
  contentRevision(pageId: string): number {
    return this.pages.get(pageId)?.contentRevision ?? -1;
  }

  /**
   * The layer's content revision, or -1 for an unknown layer. It changes with every edit,
   * import or re-creation of that layer and with nothing else (not with other layers, the
   * layer order, or the page being stored and woken), and never comes back to an earlier
   * value, so a saver can tell which layers still match what it wrote.
   */
  layerRevision(pageId: string, layerId: string): number {
    return this.pages.get(pageId)?.layers.get(layerId)?.revision ?? -1;
  }

  /** What changed on the page since a revision: nothing, one rectangle, or "all". */
  damageSince(pageId: string, rev: number): Damage {
    const page = this.pages.get(pageId);
    if (!page) return 'all';
    if (rev === page.revision) return null;
    const entries = page.damage.filter((d) => d.rev > rev);
    if (rev > page.revision || entries.length !== page.revision - rev) return 'all';
    let union: Rect | null = null;
    for (const e of entries) {
      if (!e.rect) return 'all';
      union = unionRect(union, e.rect);
    }
    return union;
  }

  /** Calls the listener on every change; answers the function that stops it. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** A counter raised on every change notification. */
  getVersion(): number {
    return this.version;
  }

  /**
   * Marks pages whose pictures are still to be imported (a project opening page by page):
   * reading their pixels (`getLayerCanvas`, `exportLayerBlob`) waits until `pageArrived`, so
   * nothing draws into, saves or exports a layer before its picture is in. Their mips show
   * what has arrived meanwhile.
   */
  expectPages(pageIds: readonly string[]): void {
    for (const pageId of pageIds) {
      if (this.pagesComing.has(pageId) || !this.pages.has(pageId)) continue;
      let resolve = () => {};
      const arrived = new Promise<void>((done) => (resolve = done));
      this.pagesComing.set(pageId, { arrived, resolve, wantedAt: 0 });
    }
  }

  /** The page's pictures are in, or will not come: its readers go on. */
  pageArrived(pageId: string): void {
    const page = this.pagesComing.get(pageId);
    if (!page) return;
    this.pagesComing.delete(pageId);
    page.resolve();
    // Whoever counts ink or draws pages learns that this one is whole now.
    this.notify();
  }

  /** Whether the page's pictures are still expected. */
  isPageExpected(pageId: string): boolean {
    return this.pagesComing.has(pageId);
  }

  /** How many pages are still expected. */
  expectedPageCount(): number {
    return this.pagesComing.size;
  }

  /** The expected pages a reader waits for, the most recently wanted first. */
  wantedPages(): string[] {
    return [...this.pagesComing]
      .filter(([, page]) => page.wantedAt > 0)
      .sort(([, a], [, b]) => b.wantedAt - a.wantedAt)
      .map(([id]) => id);
  }

  /** Settles once no page is expected any more. */
  async allArrived(): Promise<void> {
    while (this.pagesComing.size > 0)
      await Promise.all([...this.pagesComing.values()].map((page) => page.arrived));
  }

  // Waits for an expected page; undefined when the page is not expected.
  private arrival(pageId: string): Promise<void> | undefined {
    const page = this.pagesComing.get(pageId);
    if (!page) return undefined;
    page.wantedAt = ++this.waitStamp;
    return page.arrived;
  }

  /** The live canvas of a layer, waking its page first when needed. */
  async getLayerCanvas(pageId: string, layerId: string): Promise<HTMLCanvasElement> {
    const waiting = this.arrival(pageId);
    if (waiting) await waiting;
    const slot = this.slot(this.page(pageId), layerId);
    if (slot.canvas && this.liveOrder[0] === pageId) {
      this.settleSlot(slot);
      return slot.canvas;
    }
    return this.enqueue(async () => {
      await this.makeLive(pageId);
      const live = this.slot(this.page(pageId), layerId);
      if (!live.canvas) throw new Error('ensurePageLive failed to restore canvas');
      this.settleSlot(live);
      return live.canvas;
    });
  }

  /** The layer as a PNG image, or null when it holds no pixel. */
  exportLayerBlob(pageId: string, layerId: string): Promise<Blob | null> {
    const read = () => this.enqueue(() => this.layerImage(this.slot(this.page(pageId), layerId)));
    return this.arrival(pageId)?.then(read) ?? read();
  }

  /**
   * Puts an image into a layer: drawn into a live canvas, else kept as the stored image.
   * The image starts decoding at once, at half size for the mip, beside the decodes of
   * other imports; the store applies it in call order like its other operations.
   */
  importLayerBlob(pageId: string, layerId: string, image: Blob): Promise<void> {
    const decoded = this.importTurn().then(() => this.codec.decodeMip(image, this.halfSize, this.mipSize));
    decoded.catch(() => undefined);
    return this.enqueue(async () => {
      try {
        const mip = await decoded;
        await this.importPace();
        if (this.closed) throw new Error(closedText);
        await this.applyImport(pageId, layerId, image, mip);
      } finally {
        this.endImportTurn();
      }
    });
  }

  /**
   * Gives back every canvas and mip, for a store whose project has been replaced: left to
   * the engine, some hundreds of MiB of pixels would be freed whenever it collects them, in
   * the middle of the next project's opening, holding up its frames. They are freed over
   * the next frames (a full-size canvas takes tens of ms); the pages and layers stay known
   * and show blank at once, so a view still drawing this store draws nothing. Nothing more
   * goes into a closed store, and reading a layer from it fails, so no save can write a
   * picture it no longer holds.
   *
   * The store of the project that replaces it (`heir`) takes its full-size canvases as
   * spares instead, once the operation this store is running has ended: its first page
   * wakes into memory already in use, where new memory would cost it several times as much
   * and freeing the old canvases would hold up its frames while its pages load.
   */
  close(heir?: PageRasterStore): void {
    if (this.closed) return;
    this.closed = true;
    this.mipCatchUp.settle();
    clearTimeout(this.spareTimer);
    const blank = this.sharedBlankMip();
    const canvases = this.spareCanvases.splice(0);
    const mips: HTMLCanvasElement[] = [];
    for (const page of this.pages.values())
      for (const slot of page.layers.values()) {
        if (slot.canvas) canvases.push(slot.canvas);
        if (slot.mip !== blank) mips.push(slot.mip.canvas);
        slot.canvas = null;
        slot.mip = blank;
        slot.blob = null;
        slot.blobCurrent = false;
      }
    this.liveOrder = [];
    this.notify();
    const left = heir ? this.queue.then(() => heir.takeSpares(canvases)) : canvases;
    void this.releaseInTurns(mips)
      .then(() => left)
      .then((rest) => this.releaseInTurns(rest));
  }

  // Keeps full-size canvases another store gave up as spares; answers those it does not keep.
  private takeSpares(canvases: readonly HTMLCanvasElement[]): HTMLCanvasElement[] {
    const fits = (c: HTMLCanvasElement) => c.width === this.pagePx.w && c.height === this.pagePx.h;
    const left: HTMLCanvasElement[] = [];
    for (const canvas of canvases) {
      if (!this.closed && fits(canvas) && this.spareCanvases.length < spareCanvasLimit)
        this.spareCanvas(canvas);
      else left.push(canvas);
    }
    return left;
  }

  private async releaseInTurns(canvases: readonly HTMLCanvasElement[]): Promise<void> {
    const pace = framePacer();
    for (const canvas of canvases) {
      await pace();
      releaseCanvas(canvas);
    }
  }

  /** Bytes held by live and spare canvases, mips and stored images. */
  memoryUsage(): RasterMemory {
    const usage: RasterMemory = { liveCanvasBytes: 0, spareCanvasBytes: 0, mipBytes: 0, imageBytes: 0 };
    for (const canvas of this.spareCanvases) usage.spareCanvasBytes += canvas.width * canvas.height * 4;
    for (const page of this.pages.values()) {
      for (const slot of page.layers.values()) {
        if (slot.canvas) usage.liveCanvasBytes += slot.canvas.width * slot.canvas.height * 4;
        usage.mipBytes += slot.mip.canvas.width * slot.mip.canvas.height * 4;
        if (slot.blob) usage.imageBytes += slot.blob.size;
      }
    }
    return usage;
  }

  // The mip is made in a worker, from a picture decoded at half size as the rest of its
  // halving chain would make it; a live layer needs the full-size picture as well.
  private async applyImport(pageId: string, layerId: string, image: Blob, mip: DecodedMip): Promise<void> {
    const slot = this.slot(this.page(pageId), layerId);
    slot.revision = ++this.layerRevisions;
    this.settleSlot(slot);
    if (!slot.canvas) {
      this.putMip(slot, mip);
      slot.blob = image;
      this.bump(this.page(pageId), true, null);
      // A layer of a live page without its canvas (one just added back) would be shown from
      // its mip: it gets its full-size canvas right after, without holding up the caller.
      // A failed wake is tried again by the next use of the page.
      if (this.liveOrder.includes(pageId))
        void this.enqueue(() => this.makeLive(pageId)).catch(() => undefined);
      return;
    }
    const full: Rect = { x: 0, y: 0, w: this.pagePx.w, h: this.pagePx.h };
    const pixels = await this.codec.decodePixels(image);
    const page = this.page(pageId);
    const live = this.slot(page, layerId);
    live.revision = ++this.layerRevisions;
    this.settleSlot(live);
    this.putMip(live, mip);
    if (live.canvas) {
      // In one piece: the canvas is shown and drawn on, so it never holds half of the picture.
      const ctx = context2d(live.canvas);
      if (pixels.width < full.w || pixels.height < full.h) ctx.clearRect(0, 0, full.w, full.h);
      ctx.putImageData(pixels, 0, 0);
      this.codec.recycle(pixels);
      live.inked = true;
      live.touched = full;
      live.blob = null;
      live.blobCurrent = false;
      live.edits += 1;
    } else {
      live.blob = image;
      this.codec.recycle(pixels);
    }
    this.bump(page, true, null);
  }

  // A turn to decode an imported image. Turns are given in call order and end when the
  // import has been applied, so a decoded page-size picture waits for at most a few others.
  private importTurn(): Promise<void> {
    if (this.importTurnsFree > 0) {
      this.importTurnsFree -= 1;
      return Promise.resolve();
    }
    return new Promise((resolve) => this.importTurnsWaiting.push(resolve));
  }

  private endImportTurn(): void {
    const next = this.importTurnsWaiting.shift();
    if (next) next();
    else this.importTurnsFree += 1;
  }

  private page(pageId: string): StorePage {
    const page = this.pages.get(pageId);
    if (!page) throw new Error(`unknown page: ${pageId}`);
    return page;
  }

  private slot(page: StorePage, layerId: string): LayerSlot {
    const slot = page.layers.get(layerId);
    if (!slot) throw new Error(`unknown layer: ${page.id}/${layerId}`);
    return slot;
  }

  private emptySlot(): LayerSlot {
    return {
      canvas: null,
      inked: false,
      blob: null,
      blobCurrent: false,
      edits: 0,
      touched: null,
      mip: this.sharedBlankMip(),
      mipCut: true,
      revision: ++this.layerRevisions,
    };
  }

  // Runs operations one after another in call order; a failure reaches only its caller.
  private enqueue<T>(op: () => Promise<T>): Promise<T> {
    const run = () => (this.closed ? Promise.reject(new Error(closedText)) : op());
    const result = this.queue.then(run, run);
    this.queue = result.catch(() => undefined);
    return result;
  }

  private bump(page: StorePage, content: boolean, rect: Rect | null): void {
    page.revision += 1;
    if (content) page.contentRevision += 1;
    page.damage.push({ rev: page.revision, rect });
    if (page.damage.length > damageLogLength) page.damage.splice(0, page.damage.length - damageLogLength);
    this.notify();
  }

  private notify(): void {
    this.version += 1;
    for (const l of [...this.listeners]) l();
  }

  // Redraws the mip over a changed area plus one mip pixel right and below. The parts of one
  // change are drawn straight from the canvas: copying each out first took longer in the
  // program's engine than the snapshot of the canvas they share.
  private updateMip(slot: LayerSlot, source: HTMLCanvasElement, r: Rect, direct = false): void {
    const s = this.mipSize.w / this.pagePx.w;
    const t = this.mipSize.h / this.pagePx.h;
    const dst: Rect = {
      x: Math.floor(r.x * s),
      y: Math.floor(r.y * t),
      w: Math.max(1, Math.ceil(r.w * s) + 1),
      h: Math.max(1, Math.ceil(r.h * t) + 1),
    };
    const src: Rect = { x: dst.x / s, y: dst.y / t, w: dst.w / s, h: dst.h / t };
    const within = intersectRect(dst, { x: 0, y: 0, ...this.mipSize });
    if (!within) return;
    const mip = this.mipOver(slot, within);
    const mipCtx = context2d(mip.canvas);
    const at: Rect = { ...dst, x: dst.x - mip.x, y: dst.y - mip.y };
    if (direct || src.w * src.h * directMipSourceShare >= this.pagePx.w * this.pagePx.h) {
      downsampleInto(source, src, mipCtx, at);
      return;
    }
    // Drawing from the page canvas snapshots all of it; a small area is cheaper to copy
    // out first and scale from there.
    const x0 = Math.max(0, Math.floor(src.x));
    const y0 = Math.max(0, Math.floor(src.y));
    const x1 = Math.min(this.pagePx.w, Math.ceil(src.x + src.w));
    const y1 = Math.min(this.pagePx.h, Math.ceil(src.y + src.h));
    const patch = createCanvas(x1 - x0, y1 - y0);
    try {
      context2d(patch).putImageData(context2d(source).getImageData(x0, y0, x1 - x0, y1 - y0), 0, 0);
      downsampleInto(patch, { x: src.x - x0, y: src.y - y0, w: src.w, h: src.h }, mipCtx, at);
    } finally {
      releaseCanvas(patch);
    }
  }

  // Whether a live layer holds any pixel. The mip decides when it shows ink; an empty mip
  // is confirmed on the full-size pixels, since faint sparse ink averages away in it.
  private liveLayerHasPixels(slot: LayerSlot, canvas: HTMLCanvasElement): boolean {
    if (!slot.inked || !slot.touched) return false;
    this.settleSlot(slot);
    const { canvas: mip } = slot.mip;
    if (areaHasPixels(context2d(mip), 0, 0, mip.width, mip.height)) return true;
    const r = slot.touched;
    return areaHasPixels(context2d(canvas), r.x, r.y, r.w, r.h);
  }

  // The image a layer is saved as: its stored image when not live, else a PNG of its
  // canvas (reusing the stored image or the last encoding while that still matches), or
  // null when blank. An encoding is kept until the layer's pixels change, so that saving,
  // autosaving and storing the page do not encode an unchanged layer again.
  private async layerImage(slot: LayerSlot): Promise<Blob | null> {
    const canvas = slot.canvas;
    if (!canvas) return slot.blob;
    this.settleSlot(slot);
    if (!this.liveLayerHasPixels(slot, canvas)) return null;
    if (slot.blob && slot.blobCurrent) return slot.blob;
    const edits = slot.edits;
    const image = await this.codec.encodePng(canvas, () => (slot.canvas === canvas ? slot.edits : -1));
    if (slot.canvas === canvas && slot.edits === edits) {
      slot.blob = image;
      slot.blobCurrent = true;
    }
    return image;
  }

  // Wakes a page: every layer without a canvas gets one, filled from its stored image;
  // then pages beyond the live limit are evicted, least recently made live first.
  private async makeLive(pageId: string): Promise<void> {
    const page = this.page(pageId);
    let changed = false;
    const waking = page.layerOrder
      .map((layerId) => ({ layerId, slot: page.layers.get(layerId) }))
      .filter((w): w is { layerId: string; slot: LayerSlot } => !!w.slot && !w.slot.canvas);
    const stored = waking.map(({ slot }) => slot.blob);
    // Pictures decode in the workers, a few at once, and are copied into their canvases in
    // bands between frames; the page is shown from its mips until every layer is filled.
    const decodes: Promise<ImageData | null>[] = [];
    // One pacing for all the layers' copies, so that no two slices run without a frame between.
    const turn = putPacer();
    const decode = (i: number) => {
      if (i < waking.length && !decodes[i]) {
        const image = stored[i];
        decodes[i] = image ? this.codec.decodePixels(image) : Promise.resolve(null);
        decodes[i].catch(() => undefined);
      }
    };
    for (const [i, { layerId, slot }] of waking.entries()) {
      for (let k = i; k < i + pixelWorkerCount; k += 1) decode(k);
      const pixels = await decodes[i];
      // The layer may be filled or removed while its image is decoded or copied.
      const stale = () => page.layers.get(layerId) !== slot || !!slot.canvas || slot.blob !== stored[i];
      if (stale()) {
        if (pixels) this.codec.recycle(pixels);
        continue;
      }
      const canvas = await this.filledCanvas(pixels, turn).finally(
        () => pixels && this.codec.recycle(pixels),
      );
      if (stale()) {
        this.spareCanvas(canvas);
        continue;
      }
      slot.canvas = canvas;
      slot.inked = !!pixels;
      slot.blobCurrent = !!pixels;
      slot.touched = pixels ? { x: 0, y: 0, w: this.pagePx.w, h: this.pagePx.h } : null;
      changed = true;
    }
    if (this.pages.get(pageId) !== page) throw new Error(`unknown page: ${pageId}`);
    const wasLive = this.liveOrder.includes(pageId);
    this.liveOrder = [pageId, ...this.liveOrder.filter((id) => id !== pageId)];

    let evictError: unknown = null;
    while (this.liveOrder.length > this.maxLivePages) {
      try {
        await this.evict(this.liveOrder[this.liveOrder.length - 1]);
      } catch (error) {
        // The page that failed stays live with its pixels; the next wake tries again.
        evictError = error;
        break;
      }
    }
    if ((changed || !wasLive) && this.pages.get(pageId) === page) this.bump(page, false, null);
    if (evictError) throw evictError;
  }

  // A full-size canvas (a spare one, else a new one) holding exactly the picture, or
  // nothing. The pixels are put rather than a decoded picture drawn: drawing one costs the web
  // view about as much as decoding it, all at once, while putting pixels goes in short bands.
  private async filledCanvas(
    pixels: ImageData | null,
    turn: () => Promise<void>,
  ): Promise<HTMLCanvasElement> {
    const spare = this.spareCanvases.pop();
    const canvas = spare ?? createCanvas(this.pagePx.w, this.pagePx.h);
    try {
      const covered = !!pixels && pixels.width >= canvas.width && pixels.height >= canvas.height;
      if (spare && !covered) context2d(canvas).clearRect(0, 0, canvas.width, canvas.height);
      if (pixels) await putPixelsInBands(canvas, pixels, turn);
    } catch (error) {
      this.spareCanvas(canvas);
      throw error;
    }
    return canvas;
  }

  // Keeps a canvas no layer holds any more for the next wake, or frees it. Spare canvases
  // are freed once no page has been stored for a while.
  private spareCanvas(canvas: HTMLCanvasElement | null): void {
    if (!canvas) return;
    if (this.spareCanvases.length < spareCanvasLimit) this.spareCanvases.push(canvas);
    else releaseCanvas(canvas);
    clearTimeout(this.spareTimer);
    const round = ++this.spareRound;
    this.spareTimer = setTimeout(() => void this.releaseSpares(round), this.spareIdleMs);
  }

  // Frees the spare canvases one slice of work at a time (a full-size one takes tens of ms,
  // and the pen may be down); stops if a canvas is kept as a spare again meanwhile.
  private async releaseSpares(round: number): Promise<void> {
    const pace = framePacer();
    while (this.spareCanvases.length > 0) {
      await pace();
      if (round !== this.spareRound) return;
      const spare = this.spareCanvases.pop();
      if (spare) releaseCanvas(spare);
    }
  }

  // Stores every layer of a page as an image and frees its canvases. All layers are
  // encoded before any canvas is released, so a failed encoding loses no pixels.
  private async evict(pageId: string): Promise<void> {
    for (let attempt = 0; attempt < evictAttempts; attempt++) {
      const page = this.pages.get(pageId);
      if (!page) {
        this.liveOrder = this.liveOrder.filter((id) => id !== pageId);
        return;
      }
      const rev = page.contentRevision;
      const live = [...page.layers.values()].filter((s) => s.canvas);
      const images = await Promise.all(live.map((slot) => this.layerImage(slot)));
      if (this.pages.get(pageId) !== page) continue;
      // Drawn on while the images were made: make them again from the newer pixels.
      if (page.contentRevision !== rev) continue;
      this.liveOrder = this.liveOrder.filter((id) => id !== pageId);
      live.forEach((slot, i) => {
        this.settleSlot(slot);
        slot.blob = images[i];
        slot.blobCurrent = false;
        this.spareCanvas(slot.canvas);
        slot.canvas = null;
        slot.inked = false;
        slot.touched = null;
      });
      this.bump(page, false, null);
      void this.trimMips(live);
      return;
    }
    throw new Error(`page kept changing while it was stored: ${pageId}`);
  }

  // Cuts the mips of layers just stored that were made whole by drawing down to their part
  // with ink, as an opening keeps them, one layer a slice of work (reading and copying a mip
  // takes a few ms). A layer woken or given another mip meanwhile keeps its own. What each
  // shows stays as it was.
  private async trimMips(slots: readonly LayerSlot[]): Promise<void> {
    const { w, h } = this.mipSize;
    const pace = framePacer();
    for (const slot of slots.filter((s) => !s.mipCut)) {
      const mip = slot.mip;
      await pace();
      if (this.closed || slot.canvas || slot.mip !== mip || slot.mipCut) continue;
      const data = context2d(mip.canvas).getImageData(0, 0, w, h).data;
      const part = inkPart(data, w, h, mipInkMargin);
      freeBuffer(data.buffer);
      slot.mipCut = true;
      if (!part) {
        this.clearMip(slot);
      } else if (part.w < w || part.h < h) {
        // Copied as drawn rather than put back, so that no pixel changes on the way.
        const canvas = createCanvas(part.w, part.h);
        context2d(canvas).drawImage(mip.canvas, part.x, part.y, part.w, part.h, 0, 0, part.w, part.h);
        slot.mip = { canvas, x: part.x, y: part.y };
        releaseCanvas(mip.canvas);
      }
    }
  }
}
