// The one object through which the pointer changes a layer's pixels. It holds the sheet's
// tool settings, runs a stroke from press to release, previews it on a page-sized overlay,
// composites the result into the target layer and records one undo entry per stroke.

import { context2d, createCanvas, releaseCanvas } from '../model/canvas';
import type { PageRasterStore } from '../model/rasterStore';
import type { UndoEntry, UndoManager } from '../model/undo';
import { logError } from '../host/errorLog';
import { createStore, type Store } from '../editor/store';
import { brushTypes, toolMargin, type BrushTypeId, type Tool } from './brushes';
import { grainPattern } from './grain';
import {
  clipRect,
  inflateRect,
  intersectRect,
  pixelRect,
  segmentBounds,
  unionRect,
  type Rect,
} from '../model/rects';
import { shapeBoxFor, type ShapeBox, type ShapeKind } from './shapeGeometry';
import { applyShapeStyle, drawShape } from './shapes';
import {
  gpenStamps,
  smoothPiece,
  smoothPieces,
  snapAngle45,
  snapSquare,
  type SmoothPiece,
  type StrokePoint,
} from './strokePlan';
import { blocksUndoEntry, restoreBlocks, StrokeSnapshot, strokeTileSize, TileSet } from './strokeSnapshot';
import { fillCellPixels, stampText } from './engineTools';
import {
  brushSizeOf,
  defaultToolSettings,
  withTools,
  type ToolPatch,
  type ToolSettings,
} from './toolSettings';

export type { StrokePoint };

// Side of the tiles a finished brush stroke is composited in, page pixels.
const inkTileSize = 32;

/** The layer canvas strokes go into. */
export interface EngineTarget {
  pageId: string;
  layerId: string;
  canvas: HTMLCanvasElement;
}

/** The cell rectangle under a page point, or null. */
export type CellLookup = (x: number, y: number) => Rect | null;

/** The tool settings a stroke keeps from its start to its end. */
export interface StrokeSettings {
  tool: Tool;
  brushType: BrushTypeId;
  brushSize: number;
  eraserSize: number;
  penColor: string;
  shapeKind: ShapeKind;
  shapeFill: string | null;
  shapeStroke: string | null;
}

/** The store operations the engine uses. */
export type EngineStore = Pick<
  PageRasterStore,
  | 'markDirty'
  | 'markDirtyLater'
  | 'getLayerCanvas'
  | 'peekLayerCanvas'
  | 'hasLayer'
  | 'contentRevision'
  | 'settleMips'
>;

// Where a stroke's pixels go: the canvas once it is known, and the ids it belongs to.
interface StrokeTarget {
  pageId: string;
  layerId: string;
  canvas: HTMLCanvasElement | null;
  /** Settles with the live canvas while the page is being made live again. */
  waiting: Promise<HTMLCanvasElement> | null;
}

/**
 * An undo entry that puts pixel blocks back into a layer: `before` on undo, `after` on redo.
 * The page is made live first, so an evicted page comes back before it is written.
 */
export function strokeUndoEntry(
  store: Pick<PageRasterStore, 'getLayerCanvas' | 'markDirty'>,
  pageId: string,
  layerId: string,
  rect: Rect,
  before: ImageData,
  after: ImageData,
  label = 'stroke',
): UndoEntry {
  const write = async (pixels: ImageData) => {
    const canvas = await store.getLayerCanvas(pageId, layerId);
    context2d(canvas).putImageData(pixels, rect.x, rect.y);
    store.markDirty(pageId, layerId, rect);
  };
  return {
    label,
    bytes: before.data.byteLength + after.data.byteLength,
    undo: () => write(before),
    redo: () => write(after),
  };
}

function contextOf(canvas: HTMLCanvasElement | null): CanvasRenderingContext2D | null {
  if (!canvas) return null;
  try {
    return context2d(canvas);
  } catch {
    return null;
  }
}

function drawPiece(ctx: CanvasRenderingContext2D, piece: SmoothPiece): void {
  ctx.beginPath();
  ctx.moveTo(piece.x0, piece.y0);
  if (piece.kind === 'line') ctx.lineTo(piece.x1, piece.y1);
  else ctx.quadraticCurveTo(piece.cx, piece.cy, piece.x1, piece.y1);
  ctx.stroke();
}

// The pixels a piece of the smoothed path can touch, with the segment to the new point: at a
// sharp turn the curve bulges past the boxes of the segments around it.
function pieceArea(piece: SmoothPiece, seg: Rect, m: number): Rect {
  const xs = piece.kind === 'quad' ? [piece.x0, piece.cx, piece.x1] : [piece.x0, piece.x1];
  const ys = piece.kind === 'quad' ? [piece.y0, piece.cy, piece.y1] : [piece.y0, piece.y1];
  const x = Math.min(...xs) - m;
  const y = Math.min(...ys) - m;
  return unionRect(seg, pixelRect({ x, y, w: Math.max(...xs) + m - x, h: Math.max(...ys) + m - y }))!;
}

function roundPen(ctx: CanvasRenderingContext2D, colour: string, width: number): void {
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = 1;
  ctx.strokeStyle = colour;
  ctx.fillStyle = colour;
  ctx.lineWidth = width;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
}

function dot(ctx: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fill();
}

/** The drawing tools of one editing session and the stroke in progress. */
export class DrawingEngine {
  readonly store: EngineStore;
  readonly undo: Pick<UndoManager, 'push'>;
  readonly overlay: HTMLCanvasElement;
  /** The tool settings; read once when a stroke, a fill or a text stamp starts. */
  readonly tools: Store<ToolSettings> = createStore(defaultToolSettings());
  /** The alpha the stage shows the overlay with while a stroke is active. */
  overlayAlpha = 1;
  /**
   * Whether the screen shows the target's full-size layers (true) or their mips. A finished
   * stroke leaves the overlay part by part as the screen comes to show it: as the part goes
   * into the layer, or as the layer's mip is redrawn there.
   */
  screenShowsLayers = false;
  /** Called whenever the overlay or the target layer changed visibly. */
  onChange: (() => void) | null = null;
  /** The layer canvas strokes go into. */
  target: { pageId: string; layerId: string; canvas: HTMLCanvasElement | null } | null = null;

  private active = false;
  private settings: StrokeSettings | null = null;
  private strokeTarget: StrokeTarget | null = null;
  private startPt: StrokePoint = { x: 0, y: 0, pressure: 1 };
  private lastPt: StrokePoint = { x: 0, y: 0, pressure: 1 };
  private points: StrokePoint[] = [];
  private snapshot: StrokeSnapshot | null = null;
  // The tiles the stroke's preview passed through, and the page's content revision when
  // the brush began reading the layer's pixels under them.
  private footprint = new TileSet();
  // The same at a finer grain: what the end of a brush stroke composites. A thin stroke
  // fills a small share of its large tiles, and compositing costs every pixel it covers.
  private inkTiles = new TileSet(inkTileSize);
  private snapshotRevision = -1;
  private previewBounds: Rect | null = null;
  private overlayDirty: Rect | null = null;
  private damage: Rect | null = null;
  private lastSeg: Rect | null = null;
  private shapeBox: ShapeBox | null = null;
  // Raised by every start and cancel, so a page that comes back late finds its stroke gone.
  private strokeSerial = 0;
  // A finished brush stroke the overlay still shows, part by part, until it is in the layer
  // and the layer's mip there: the page and how many parts wait.
  private settling: { pageId: string; left: number; goesIn: boolean } | null = null;

  constructor(store: EngineStore, undo: Pick<UndoManager, 'push'>, overlay: HTMLCanvasElement) {
    this.store = store;
    this.undo = undo;
    this.overlay = overlay;
  }

  /** Changes the tool settings; a stroke already begun keeps the ones it started with. */
  setTools(patch: ToolPatch): void {
    this.tools.update((s) => withTools(s, patch));
  }

  /** True from a stroke's start until it ends or is cancelled. */
  get isStroking(): boolean {
    return this.active;
  }

  /**
   * The page whose last brush stroke the overlay still shows, or null: the stroke goes into
   * the layer's mip (and, unless the screen showed the full-size layers, into the layer)
   * part by part over the frames after the pen is lifted, and each part leaves the overlay
   * as it does. It is shown as during the stroke wherever the screen does not hold it yet.
   */
  get settlingPageId(): string | null {
    return this.settling?.pageId ?? null;
  }

  /** Whether that stroke is still going into its layer (else it is in, its mip lags). */
  get settlingGoesIn(): boolean {
    return this.settling?.goesIn ?? false;
  }

  /** The target's page id, or null. */
  get targetPageId(): string | null {
    return this.target?.pageId ?? null;
  }

  /** The target's layer id, or null. */
  get targetLayerId(): string | null {
    return this.target?.layerId ?? null;
  }

  /**
   * Cancels a running stroke and draws from now on into that layer. The canvas is null while
   * the page is being made live: strokes begun meanwhile wait for it.
   */
  setTarget(pageId: string, layerId: string, canvas: HTMLCanvasElement | null): void {
    this.cancelStroke();
    this.settle();
    this.target = { pageId, layerId, canvas };
  }

  /** The target layer's canvas, now that its page is live; a running stroke goes on. */
  targetLive(pageId: string, layerId: string, canvas: HTMLCanvasElement): void {
    if (this.target?.pageId === pageId && this.target.layerId === layerId) this.target.canvas = canvas;
  }

  /** Cancels a running stroke and forgets the target. */
  clearTarget(): void {
    this.cancelStroke();
    this.settle();
    this.target = null;
  }

  /** The page regions that changed on screen since the last call; resets them. */
  takeDamage(): Rect | null {
    const d = this.damage;
    this.damage = null;
    return d;
  }

  /** Begins a stroke at a page point (the fill tool fills the cell under it at once). */
  strokeStart(point: StrokePoint, _shift: boolean, cellAt: CellLookup): void {
    if (this.active) this.cancelStroke();
    // The overlay is about to take a new stroke.
    this.settle();
    const tools = this.tools.getState();
    const tool = tools.tool;
    if (!this.target || tool === 'text' || tool === 'select' || tool === 'zoom' || tool === 'rotate') return;
    const live = this.liveTarget();
    if (!live) return;
    if (tool === 'fill') {
      const cell = cellAt(point.x, point.y);
      if (cell) this.whenLive(live, () => this.fillInCell(point, cell, tools));
      return;
    }
    if (live.canvas && !contextOf(live.canvas)) return;
    const s: StrokeSettings = {
      tool,
      brushType: tools.brushType,
      brushSize: brushSizeOf(tools),
      eraserSize: tools.eraserSize,
      penColor: tools.penColor,
      shapeKind: tools.shapeKind,
      shapeFill: tools.shapeFill,
      shapeStroke: tools.shapeStroke,
    };
    this.strokeSerial++;
    this.active = true;
    this.settings = s;
    this.strokeTarget = live;
    this.startPt = point;
    this.lastPt = point;
    this.points = [point];
    this.snapshot = new StrokeSnapshot();
    this.snapshotRevision = this.store.contentRevision(live.pageId);
    this.footprint = new TileSet();
    this.inkTiles = new TileSet(inkTileSize);
    this.previewBounds = null;
    this.lastSeg = null;
    this.shapeBox = null;
    this.clearOverlay();
    this.overlayAlpha = 1;
    if (live.waiting) this.attachWhenLive(live, this.strokeSerial);
    const u = pixelRect(segmentBounds(point.x, point.y, point.x, point.y, this.margin(s)));
    if (tool === 'eraser') {
      this.addDamage(u);
      if (live.canvas) this.eraseDot(context2d(live.canvas), point, s);
      this.changed();
      return;
    }
    if (tool === 'brush') {
      const brush = brushTypes[s.brushType];
      this.overlayAlpha = brush.opacity;
      if (brush.dynamics === 'none') {
        const octx = context2d(this.overlay);
        roundPen(octx, s.penColor, s.brushSize);
        dot(octx, point.x, point.y, s.brushSize / 2);
      }
      this.trackPreview(u);
      this.readAhead(live, u);
      this.changed();
      return;
    }
    this.trackPreview(u);
  }

  /** Continues the stroke: Shift snaps lines and shapes, Ctrl grows shapes from their centre. */
  strokeMove(point: StrokePoint, shift: boolean, ctrl = false): void {
    const s = this.settings;
    const t = this.strokeTarget;
    if (!this.active || !s || !t) return;
    const m = this.margin(s);
    switch (s.tool) {
      case 'brush': {
        this.points.push(point);
        const octx = context2d(this.overlay);
        const seg = pixelRect(segmentBounds(this.lastPt.x, this.lastPt.y, point.x, point.y, m));
        let area = seg;
        if (brushTypes[s.brushType].dynamics === 'taper') {
          // A quick polyline grown by its newest segment, so an event costs the same late in
          // a long stroke as early; the tapered stroke is stamped when the stroke ends.
          roundPen(octx, s.penColor, 0.7 * s.brushSize);
          octx.beginPath();
          octx.moveTo(this.lastPt.x, this.lastPt.y);
          octx.lineTo(point.x, point.y);
          octx.stroke();
        } else {
          roundPen(octx, s.penColor, s.brushSize);
          const piece = smoothPiece(this.points);
          if (piece) {
            drawPiece(octx, piece);
            area = pieceArea(piece, seg, m);
          }
        }
        this.trackPreview(area);
        this.readAhead(t, area);
        this.damageSmoothed(area);
        this.lastPt = point;
        break;
      }
      case 'eraser': {
        this.points.push(point);
        const seg = pixelRect(segmentBounds(this.lastPt.x, this.lastPt.y, point.x, point.y, m));
        const piece = smoothPiece(this.points);
        const area = piece ? pieceArea(piece, seg, m) : seg;
        if (t.canvas && this.owns(t)) this.eraseLastPiece(context2d(t.canvas), area, piece, s);
        this.damageSmoothed(area);
        this.lastPt = point;
        break;
      }
      case 'line': {
        if (this.previewBounds) this.clearOverlay(this.previewBounds);
        const end = shift ? snapAngle45(this.startPt, point) : point;
        const octx = context2d(this.overlay);
        roundPen(octx, s.penColor, s.brushSize);
        octx.beginPath();
        octx.moveTo(this.startPt.x, this.startPt.y);
        octx.lineTo(end.x, end.y);
        octx.stroke();
        this.lastPt = { x: end.x, y: end.y, pressure: 1 };
        this.trackPreview(pixelRect(segmentBounds(this.startPt.x, this.startPt.y, end.x, end.y, m)));
        break;
      }
      case 'shape': {
        if (this.previewBounds) this.clearOverlay(this.previewBounds);
        const d = shift ? (s.shapeKind === 'arrow' ? snapAngle45 : snapSquare)(this.startPt, point) : point;
        const box = shapeBoxFor(s.shapeKind, this.startPt, d, ctrl);
        this.shapeBox = box;
        const octx = context2d(this.overlay);
        drawShape(
          octx,
          s.shapeKind,
          box.x0,
          box.y0,
          box.x1,
          box.y1,
          applyShapeStyle(octx, this.shapeStyle(s)),
        );
        this.lastPt = { x: d.x, y: d.y, pressure: 1 };
        this.trackPreview(pixelRect(segmentBounds(box.x0, box.y0, box.x1, box.y1, m)));
        break;
      }
      default:
        return;
    }
    this.changed();
  }

  /** Finishes the stroke: composites it into the layer and records one undo entry. */
  strokeEnd(): void {
    const s = this.settings;
    const t = this.strokeTarget;
    if (!this.active || !s || !t) return;
    if (t.canvas && !this.owns(t)) {
      // The page was stored during the stroke and its canvas may hold another page now: the
      // stroke is drawn into the canvas the page gets when it wakes again.
      t.canvas = null;
      t.waiting = this.store.getLayerCanvas(t.pageId, t.layerId);
      t.waiting.catch((error) => logError('page not ready', error));
    }
    if (!t.canvas) {
      this.finishWhenLive(s, t);
      return;
    }
    const ctx = contextOf(t.canvas);
    if (!ctx) {
      this.reset();
      return;
    }
    const octx = context2d(this.overlay);
    if (s.tool === 'brush') {
      // Only the tiles the stroke passed through are read, composited and cleared: the
      // rectangle around a long stroke can be most of the page.
      const runs = this.footprint.runs(t.canvas.width, t.canvas.height);
      if (this.store.contentRevision(t.pageId) !== this.snapshotRevision) {
        // The page changed during the stroke: the pixels read ahead may be stale.
        this.snapshot!.dispose();
        this.snapshot = new StrokeSnapshot();
      }
      for (const run of runs) this.snapshot!.extend(ctx, run);
      if (brushTypes[s.brushType].dynamics === 'taper') {
        for (const run of runs) this.clearOverlay(run);
        octx.fillStyle = s.penColor;
        for (const st of gpenStamps(this.points, s.brushSize)) dot(octx, st.x, st.y, st.r);
      }
      const inkRuns = this.inkTiles.runs(t.canvas.width, t.canvas.height);
      let blend: ((part: Rect, layer: HTMLCanvasElement) => void) | null = null;
      if (this.screenShowsLayers) {
        // Shown full size, the stroke goes in at once (it spans no more than the view), so
        // that the screen never shows a part of it twice, from the layer and the overlay.
        for (const run of inkRuns) compositeBrush(ctx, octx, this.overlay, run, run, s);
      } else {
        // Over the mips it goes into the layer over the next frames, part by part, before
        // the part's mip is redrawn and the part is cleared off the overlay (which shows it
        // meanwhile): compositing a page-long stroke at once held up the frame the pen was
        // lifted in.
        const ink = rowsOfRuns(inkRuns);
        blend = (part, layer) => {
          const lctx = context2d(layer);
          for (const run of runsIn(ink, part)) compositeBrush(lctx, octx, this.overlay, run, run, s);
          // The view went full size meanwhile: a part may go in well before its mip is
          // redrawn (its neighbour's mip reads it).
          if (this.screenShowsLayers) this.clearOverlay(part, 0);
        };
      }
      this.overlayDirty = null;
      if (!this.record(t, s.tool, this.snapshot!, blend ?? 'in layer'))
        for (const run of runs) this.clearOverlay(run);
      this.snapshot = null;
      this.reset();
      return;
    } else if (s.tool === 'line' || s.tool === 'shape') {
      if (this.previewBounds) {
        this.snapshot!.extend(ctx, this.previewBounds);
        this.drawFigure(ctx, s, this.startPt, this.lastPt, this.shapeBox);
        this.clearOverlay(this.previewBounds);
      }
    }
    this.overlayAlpha = 1;
    this.record(t, s.tool, this.snapshot!);
    this.snapshot = null;
    this.reset();
  }

  /** Abandons the stroke without an undo entry; erased pixels are put back. */
  cancelStroke(): void {
    if (!this.active) return;
    const t = this.strokeTarget;
    if (this.settings?.tool === 'eraser' && t?.canvas && this.owns(t) && this.snapshot) {
      const taken = this.snapshot.finalize();
      this.snapshot = null;
      const ctx = contextOf(t.canvas);
      if (taken && ctx) {
        restoreBlocks(ctx, taken.blocks);
        this.store.markDirty(
          t.pageId,
          t.layerId,
          taken.rect,
          taken.blocks.map((b) => b.rect),
        );
        this.addDamage(taken.rect);
      }
    }
    this.snapshot?.dispose();
    this.snapshot = null;
    this.strokeSerial++;
    this.clearOverlay();
    this.reset();
  }

  /** Stamps typed text with its top-left at a page point; trailing white space is dropped. */
  commitText(x: number, y: number, text: string): void {
    const trimmed = text.replace(/[\s]+$/u, '');
    if (trimmed === '') return;
    const live = this.liveTarget();
    if (!live) return;
    const { penColor: colour, textSize: size } = this.tools.getState();
    this.whenLive(live, (t) => {
      const ctx = contextOf(t.canvas);
      if (!ctx) return;
      const done = stampText(ctx, x, y, trimmed, size, colour);
      if (done) this.finishEdit(t, done.rect, done.before, done.after, 'text');
    });
  }

  /** Fills inside a cell of the target layer from a point, with the pen colour. */
  fillInCell(point: StrokePoint, cellRect: Rect, tools: ToolSettings = this.tools.getState()): void {
    const t = this.target;
    const canvas = t?.canvas ?? null;
    const ctx = contextOf(canvas);
    if (!t || !canvas || !ctx || !this.owns(t)) return;
    const done = fillCellPixels(ctx, point, cellRect, tools.penColor, tools.fillTolerance);
    if (done) this.finishEdit({ ...t, canvas }, done.rect, done.before, done.after, 'fill');
  }

  // Whether the canvas a stroke holds is still its layer's: the store reuses the canvases of
  // pages it stores for the pages it wakes.
  private owns(t: { pageId: string; layerId: string; canvas: HTMLCanvasElement | null }): boolean {
    return this.store.peekLayerCanvas(t.pageId, t.layerId) === t.canvas;
  }

  // The target with the canvas that is live for its page and layer right now. A canvas the
  // store has released would take the stroke and lose it, so the page is made live again:
  // the stroke then waits for the canvas, and its pixels reach the layer when it arrives.
  private liveTarget(): StrokeTarget | null {
    const target = this.target;
    if (!target) return null;
    const { pageId, layerId } = target;
    if (!this.store.hasLayer(pageId, layerId)) return null;
    const live = this.store.peekLayerCanvas(pageId, layerId);
    if (live) {
      target.canvas = live;
      return { pageId, layerId, canvas: live, waiting: null };
    }
    const waiting = this.store.getLayerCanvas(pageId, layerId).then((canvas) => {
      if (this.target && this.target.pageId === pageId && this.target.layerId === layerId)
        this.target.canvas = canvas;
      return canvas;
    });
    waiting.catch((error) => logError('page not ready', error));
    return { pageId, layerId, canvas: null, waiting };
  }

  private whenLive(t: StrokeTarget, run: (t: EngineTarget) => void): void {
    if (t.canvas) {
      run({ pageId: t.pageId, layerId: t.layerId, canvas: t.canvas });
      return;
    }
    t.waiting?.then(
      (canvas) => {
        if (this.target?.pageId === t.pageId && this.target.layerId === t.layerId)
          run({ pageId: t.pageId, layerId: t.layerId, canvas });
      },
      () => undefined,
    );
  }

  // The canvas came while the stroke still runs: the eraser catches up on what it missed.
  private attachWhenLive(t: StrokeTarget, serial: number): void {
    t.waiting?.then(
      (canvas) => {
        if (!this.active || this.strokeSerial !== serial || this.strokeTarget !== t || t.canvas) return;
        t.canvas = canvas;
        const s = this.settings!;
        if (s.tool === 'eraser') {
          const ctx = context2d(canvas);
          this.replayErase(ctx, this.points, s, this.snapshot!);
          this.addDamage(this.snapshot!.rect);
          this.changed();
        }
      },
      () => undefined,
    );
  }

  // The stroke ended before its page was live: its points are kept and drawn into the
  // layer when the canvas arrives, with one undo entry like any stroke.
  private finishWhenLive(s: StrokeSettings, t: StrokeTarget): void {
    const points = this.points;
    const startPt = this.startPt;
    const lastPt = this.lastPt;
    const box = this.shapeBox;
    const bounds = this.previewBounds;
    this.snapshot?.dispose();
    this.snapshot = null;
    this.clearOverlay();
    this.overlayAlpha = 1;
    this.reset();
    t.waiting?.then(
      (canvas) => {
        const ctx = contextOf(canvas);
        if (!ctx) return;
        const snapshot = new StrokeSnapshot();
        if (s.tool === 'eraser') this.replayErase(ctx, points, s, snapshot);
        else if (s.tool === 'brush' && bounds) {
          const area = clipRect(bounds, canvas.width, canvas.height);
          if (area) {
            snapshot.extend(ctx, area);
            const scratch = createCanvas(area.w, area.h);
            try {
              const sctx = context2d(scratch);
              sctx.translate(-area.x, -area.y);
              paintBrush(sctx, s, points);
              compositeBrush(ctx, sctx, scratch, { x: 0, y: 0, w: area.w, h: area.h }, area, s);
            } finally {
              releaseCanvas(scratch);
            }
          }
        } else if (bounds) {
          snapshot.extend(ctx, bounds);
          this.drawFigure(ctx, s, startPt, lastPt, box);
        }
        this.record({ pageId: t.pageId, layerId: t.layerId, canvas }, s.tool, snapshot);
        this.changed();
      },
      () => undefined,
    );
  }

  // Records the undo entry of a finished stroke and tells the store. With `onOverlay` the
  // stroke's pixels are still on the overlay (a brush stroke), each part until the layer's
  // mip is redrawn there: the stroke is in the layer already ('in layer'), or `onOverlay`
  // puts a part of it in, which the store does part by part over the next frames (or at once
  // for a reader). The answer says whether that was arranged.
  private record(
    t: { pageId: string; layerId: string; canvas: HTMLCanvasElement | null },
    label: string,
    snapshot: StrokeSnapshot,
    onOverlay?: 'in layer' | ((part: Rect, layer: HTMLCanvasElement) => void),
  ): boolean {
    const taken = snapshot.finalize();
    if (!taken || !t.canvas) return false;
    const parts = taken.blocks.map((b) => b.rect);
    this.undo.push(blocksUndoEntry(this.store, t.pageId, t.layerId, taken, label));
    if (!onOverlay) {
      this.store.markDirty(t.pageId, t.layerId, taken.rect, parts);
      this.addDamage(taken.rect);
      return false;
    }
    const settling = { pageId: t.pageId, left: parts.length, goesIn: onOverlay !== 'in layer' };
    this.settling = settling;
    const caught = (part: Rect) => {
      // Exactly the part: around it the overlay may hold pixels of parts still to go in.
      this.clearOverlay(part, 0);
      settling.left -= 1;
      if (settling.left > 0 || this.settling !== settling) return;
      this.settling = null;
      if (!this.active) this.overlayAlpha = 1;
      this.changed();
    };
    if (onOverlay === 'in layer') this.store.markDirty(t.pageId, t.layerId, taken.rect, parts, caught);
    else this.store.markDirtyLater(t.pageId, t.layerId, taken.rect, parts, onOverlay, caught);
    return true;
  }

  /** Puts a finished stroke still settling into its layer and mip at once, clearing the overlay of it. */
  settle(): void {
    if (this.settling) this.store.settleMips(this.settling.pageId);
  }

  private finishEdit(t: EngineTarget, rect: Rect, before: ImageData, after: ImageData, label: string): void {
    this.undo.push(strokeUndoEntry(this.store, t.pageId, t.layerId, rect, before, after, label));
    this.store.markDirty(t.pageId, t.layerId, rect);
    this.addDamage(rect);
    this.changed();
  }

  private drawFigure(
    ctx: CanvasRenderingContext2D,
    s: StrokeSettings,
    start: StrokePoint,
    last: StrokePoint,
    box: ShapeBox | null,
  ): void {
    ctx.save();
    if (s.tool === 'line') {
      roundPen(ctx, s.penColor, s.brushSize);
      ctx.beginPath();
      ctx.moveTo(start.x, start.y);
      ctx.lineTo(last.x, last.y);
      ctx.stroke();
    } else {
      const b = box ?? { x0: start.x, y0: start.y, x1: last.x, y1: last.y };
      drawShape(ctx, s.shapeKind, b.x0, b.y0, b.x1, b.y1, applyShapeStyle(ctx, this.shapeStyle(s)));
    }
    ctx.restore();
  }

  private shapeStyle(s: StrokeSettings) {
    return { kind: s.shapeKind, fill: s.shapeFill, stroke: s.shapeStroke, width: s.brushSize };
  }

  private eraserPen(ctx: CanvasRenderingContext2D, s: StrokeSettings): void {
    ctx.globalCompositeOperation = 'destination-out';
    ctx.globalAlpha = 1;
    ctx.lineWidth = s.eraserSize;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.strokeStyle = '#000';
    ctx.fillStyle = '#000';
  }

  // The eraser changes the layer as it moves; its settings live only inside save/restore,
  // so the layer's context is back at "source-over" between events.
  private eraseDot(ctx: CanvasRenderingContext2D, p: StrokePoint, s: StrokeSettings): void {
    const u = pixelRect(segmentBounds(p.x, p.y, p.x, p.y, this.margin(s)));
    this.snapshot!.extend(ctx, u);
    ctx.save();
    this.eraserPen(ctx, s);
    dot(ctx, p.x, p.y, s.eraserSize / 2);
    ctx.restore();
  }

  private eraseLastPiece(
    ctx: CanvasRenderingContext2D,
    area: Rect,
    piece: SmoothPiece | null,
    s: StrokeSettings,
  ): void {
    this.snapshot!.extend(ctx, area);
    if (!piece) return;
    ctx.save();
    this.eraserPen(ctx, s);
    drawPiece(ctx, piece);
    ctx.restore();
  }

  private replayErase(
    ctx: CanvasRenderingContext2D,
    points: StrokePoint[],
    s: StrokeSettings,
    snapshot: StrokeSnapshot,
  ): void {
    const m = this.margin(s);
    let bounds: Rect | null = null;
    for (let i = 0; i < points.length; i++) {
      const a = points[Math.max(0, i - 1)];
      bounds = unionRect(bounds, pixelRect(segmentBounds(a.x, a.y, points[i].x, points[i].y, m)));
    }
    if (!bounds) return;
    snapshot.extend(ctx, bounds);
    ctx.save();
    this.eraserPen(ctx, s);
    dot(ctx, points[0].x, points[0].y, s.eraserSize / 2);
    for (const piece of smoothPieces(points)) drawPiece(ctx, piece);
    ctx.restore();
  }

  private margin(s: StrokeSettings): number {
    return toolMargin(s.tool, s.brushSize, s.eraserSize, s.shapeKind);
  }

  // The brush changes the layer only when it ends: the layer's pixels under the stroke are
  // read as it goes, so that its end has little left to read.
  private readAhead(t: StrokeTarget, rect: Rect): void {
    if (t.canvas && this.owns(t)) this.snapshot?.extend(context2d(t.canvas), rect);
  }

  private addDamage(rect: Rect | null): void {
    if (rect) this.damage = unionRect(this.damage, inflateRect(rect, 3));
  }

  private trackPreview(rect: Rect): void {
    if (this.settings?.tool === 'brush') {
      this.footprint.add(rect, this.overlay.width, this.overlay.height);
      this.inkTiles.add(rect, this.overlay.width, this.overlay.height);
    }
    this.previewBounds = unionRect(this.previewBounds, rect);
    this.overlayDirty = unionRect(this.overlayDirty, rect);
    this.addDamage(rect);
  }

  // A new point's curve reaches back into the previous segment, so both are repainted.
  private damageSmoothed(seg: Rect): void {
    this.addDamage(unionRect(this.lastSeg, seg));
    this.lastSeg = seg;
  }

  private clearOverlay(rect?: Rect, grow = 2): void {
    const octx = context2d(this.overlay);
    const { width, height } = this.overlay;
    const area = rect
      ? clipRect(inflateRect(rect, grow), width, height)
      : this.overlayDirty && clipRect(inflateRect(this.overlayDirty, 8), width, height);
    if (!rect) this.overlayDirty = null;
    if (!area) return;
    octx.save();
    octx.setTransform(1, 0, 0, 1, 0, 0);
    octx.globalCompositeOperation = 'source-over';
    octx.clearRect(area.x, area.y, area.w, area.h);
    octx.restore();
    this.addDamage(area);
  }

  private reset(): void {
    this.active = false;
    this.settings = null;
    this.strokeTarget = null;
    this.points = [];
    this.snapshot = null;
    this.previewBounds = null;
    this.lastSeg = null;
    this.shapeBox = null;
    if (!this.settling) this.overlayAlpha = 1;
    this.changed();
  }

  private changed(): void {
    this.onChange?.();
  }
}

// A whole brush stroke from its points, as the overlay would hold it when the stroke ends.
function paintBrush(ctx: CanvasRenderingContext2D, s: StrokeSettings, points: StrokePoint[]): void {
  if (brushTypes[s.brushType].dynamics === 'taper') {
    ctx.fillStyle = s.penColor;
    for (const st of gpenStamps(points, s.brushSize)) dot(ctx, st.x, st.y, st.r);
    return;
  }
  roundPen(ctx, s.penColor, s.brushSize);
  dot(ctx, points[0].x, points[0].y, s.brushSize / 2);
  for (const piece of smoothPieces(points)) drawPiece(ctx, piece);
}

// Runs of tiles by the row of stroke tiles they lie in.
const rowTiles = strokeTileSize;

function rowsOfRuns(runs: readonly Rect[]): Map<number, Rect[]> {
  const rows = new Map<number, Rect[]>();
  for (const run of runs) {
    for (let row = Math.floor(run.y / rowTiles); row <= Math.floor((run.y + run.h - 1) / rowTiles); row++) {
      const list = rows.get(row);
      if (list) list.push(run);
      else rows.set(row, [run]);
    }
  }
  return rows;
}

// The pieces of the runs inside an area.
function runsIn(rows: Map<number, Rect[]>, area: Rect): Rect[] {
  const met = new Set<Rect>();
  const pieces: Rect[] = [];
  for (let row = Math.floor(area.y / rowTiles); row <= Math.floor((area.y + area.h - 1) / rowTiles); row++) {
    for (const run of rows.get(row) ?? []) {
      if (met.has(run)) continue;
      met.add(run);
      const piece = intersectRect(run, area);
      if (piece) pieces.push(piece);
    }
  }
  return pieces;
}

// Puts a finished brush stroke into the layer: grain first (pencil), then the brush's blend
// and opacity. `from` is the source area on `source`, `to` the same-sized layer area.
function compositeBrush(
  layer: CanvasRenderingContext2D,
  sctx: CanvasRenderingContext2D,
  source: HTMLCanvasElement,
  from: Rect,
  to: Rect,
  s: StrokeSettings,
): void {
  const brush = brushTypes[s.brushType];
  if (brush.texture === 'grain') {
    sctx.save();
    sctx.setTransform(1, 0, 0, 1, 0, 0);
    // "destination-in" clears everything outside what it draws, within the clip.
    sctx.beginPath();
    sctx.rect(from.x, from.y, from.w, from.h);
    sctx.clip();
    sctx.globalCompositeOperation = 'destination-in';
    const pattern = grainPattern(sctx);
    // The grain is anchored at the page origin, wherever the source area lies.
    pattern.setTransform(new DOMMatrix().translate(from.x - to.x, from.y - to.y));
    sctx.fillStyle = pattern;
    sctx.fillRect(from.x, from.y, from.w, from.h);
    sctx.restore();
  }
  layer.save();
  layer.globalCompositeOperation = brush.blend;
  layer.globalAlpha = brush.opacity;
  layer.drawImage(source, from.x, from.y, from.w, from.h, to.x, to.y, to.w, to.h);
  layer.restore();
}
