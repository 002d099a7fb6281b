// One frame of the sheet stage drawn from a description of it: the paper, the selected
// row, reference images, the frame and the texts, the layers (through the viewport cache
// or straight from their mips) and the stroke in progress, then the row overlays. What it
// keeps between frames lives in a StageMemory its owner holds.

import { context2d, createCanvas, drawPart, releaseCanvas } from '../../model/canvas';
import type { DurationMode } from '../../model/durationMode';
import { toPixelRect, type Geometry, type Size, type Translate } from '../../model/geometry';
import { mipSizeOf, type LayerMip } from '../../model/rasterStore';
import type { Page, Project } from '../../model/records';
import { cameraSummary, mipScaleLimit, pageCoversView, visiblePageRect, type Camera } from '../camera';
import { drawRefImage } from '../images';
import { ViewportRenderCache, type RenderResult, type RenderSource } from '../renderCache';
import type { DamageArea } from '../../model/rects';
import { drawCellTexts, drawSheetFrame, monoFontStack, sheetColors } from '../sheetPaint';
import type { RowDrag } from '../sheetInput';

/** The open cell edit as the stage shows it. */
export interface StageCellEdit {
  row: number;
  kind: string;
  text: string;
}

/** A visible layer: its full-size canvas while live, its mip always, and its opacity. */
export interface StageLayer {
  id: string;
  live: HTMLCanvasElement | null;
  mip: LayerMip;
  /** 0–100. */
  opacity: number;
}

/** Everything one frame of the stage is drawn from. */
export interface StageFrame {
  canvas: HTMLCanvasElement;
  /** Device pixels per CSS pixel. */
  ratio: number;
  cam: Camera;
  pagePx: Size;
  resolutionK: number;
  geometry: Geometry;
  project: Project;
  page: Page;
  /** The layers to show, bottom first. */
  layers: StageLayer[];
  /** The stroke in progress, shown above the layers; null when none runs. */
  stroke: RenderSource | null;
  /** Page pixels of the layers and the stroke that changed since the cache last drew. */
  damage: DamageArea;
  /** Page pixels of the layers that changed since the last frame, cached or not. */
  shownDamage: DamageArea;
  selectedRow: number | null;
  editing: StageCellEdit | null;
  rowDrag: RowDrag | null;
  t: Translate;
  mode: DurationMode;
  /** Anything else whose change means the whole frame is drawn again (such as a count of pictures that arrived). */
  extra: readonly unknown[];
  /** The time of the frame, ms. */
  now: number;
  /** Called when a picture the frame wanted arrives later. */
  onPictureLoad: () => void;
}

/** What a stage keeps from one frame to the next. */
export interface StageMemory {
  cache: ViewportRenderCache | null;
  /** What the last frame showed besides the layers. */
  shown: unknown[] | null;
  /** Whether the next frame must be drawn whole. */
  whole: boolean;
  /** The last camera and when it changed. */
  motion: { text: string; t: number };
  /** The sheet under the layers, for frames that redraw only changed layer pixels. */
  underlay: HTMLCanvasElement | null;
  /** Whether the underlay shows the last whole frame's sheet. */
  underlayShown: boolean;
  /** The page and view a frame over the mips last drew through the cache, or null. */
  cachedMipView: string | null;
  /** The layers the last frame drew straight from their mips (canvas, scale, alpha each). */
  direct: unknown[];
}

/** What a frame did, for its owner's bookkeeping. */
export interface FrameOutcome {
  /** The layers went through the cache: the damage given has been drawn. */
  cached: boolean;
  /** An approximate frame of a moving view: a sharp one should follow soon. */
  coarse: boolean;
}

// Frames closer together than this count as a moving view.
const motionWindowMs = 250;

/** A stage's memory before its first frame. */
export function newStageMemory(): StageMemory {
  return {
    cache: null,
    shown: null,
    whole: true,
    motion: { text: '', t: 0 },
    underlay: null,
    underlayShown: false,
    cachedMipView: null,
    direct: [],
  };
}

/** Frees what the memory holds. */
export function disposeStageMemory(memory: StageMemory): void {
  memory.cache?.dispose();
  memory.cache = null;
  releaseCanvas(memory.underlay);
  memory.underlay = null;
  memory.underlayShown = false;
  memory.cachedMipView = null;
  memory.direct = [];
}

/**
 * Draws the frame. The layers go through the viewport cache, which says which pixels
 * changed; when nothing else did, only those are drawn again.
 */
export function renderStage(frame: StageFrame, memory: StageMemory): FrameOutcome {
  const { canvas, cam, pagePx, ratio: R } = frame;
  const ctx = canvas.getContext('2d');
  if (!ctx) return { cached: false, coarse: false };
  const W = canvas.clientWidth;
  const H = canvas.clientHeight;
  ctx.setTransform(R, 0, 0, R, 0, 0);
  if (cam.rot) {
    ctx.translate(cam.pivotX ?? 0, cam.pivotY ?? 0);
    ctx.rotate(cam.rot);
    ctx.translate(-(cam.pivotX ?? 0), -(cam.pivotY ?? 0));
  }
  const base = ctx.getTransform();

  const visible = visiblePageRect(cam, W, H, pagePx.w, pagePx.h);
  const summary = cameraSummary(cam);
  const direct: RenderSource[] = [];
  let result: RenderResult | null = null;
  if (visible) {
    const useMips = cam.scale < mipScaleLimit;
    // Over the mips the layers are drawn straight onto the stage, but a stroke goes through
    // the cache, which is kept until the view or the page changes: the frames after a stroke
    // then repaint what changed, not the whole stage.
    const mipView = `${frame.page.id}|${summary}`;
    const useCache = !useMips || !!frame.stroke || memory.cachedMipView === mipView;
    memory.cachedMipView = useMips && useCache ? mipView : null;
    const moving = summary !== memory.motion.text && frame.now - memory.motion.t < motionWindowMs;
    if (summary !== memory.motion.text) memory.motion = { text: summary, t: frame.now };
    const sources: RenderSource[] = [];
    let key = frame.page.id;
    for (const layer of frame.layers) {
      const live = useMips ? null : layer.live;
      const f = live ? 1 : mipSizeOf(pagePx).w / pagePx.w;
      const alpha = layer.opacity / 100;
      const source: RenderSource = live ? { canvas: live, f, alpha } : { ...layer.mip, f, alpha };
      if (useCache) {
        sources.push(source);
        key += `/${layer.id}:${layer.opacity}:${f}`;
      } else {
        direct.push(source);
      }
    }
    if (useCache) {
      if (frame.stroke) sources.push(frame.stroke);
      memory.cache ??= new ViewportRenderCache();
      result = memory.cache.render({
        width: canvas.width,
        height: canvas.height,
        transform: base,
        cam,
        visible,
        sources,
        key,
        damage: frame.damage,
        moving,
      });
    }
  }
  const outcome: FrameOutcome = { cached: !!result, coarse: !!result?.coarse };

  const look = [
    canvas.width,
    canvas.height,
    R,
    summary,
    frame.page,
    ...sheetLook(frame.project, frame.page),
    frame.geometry,
    frame.selectedRow,
    frame.editing,
    frame.t,
    frame.mode,
    frame.rowDrag,
    ...frame.extra,
  ];
  const shown = memory.shown;
  const same = !memory.whole && !!shown && sameItems(look, shown);
  // A frame straight from the mips has no cache to say what changed: it is skipped when its
  // look, its layers and their pixels are what the last frame drew (another page's change
  // wakes the stage too, and a whole sheet at fit costs tens of ms).
  const directLook = direct.flatMap((src) => [src.canvas, src.x, src.y, src.f, src.alpha]);
  const sameDirect = visible && !result && frame.shownDamage === null && sameItems(directLook, memory.direct);
  let clip: DamageArea = 'all';
  if (same && result) clip = !result.coarse && result.dirty !== 'all' ? result.dirty : 'all';
  else if (same && sameDirect) clip = null;
  memory.whole = false;
  memory.shown = look;
  memory.direct = directLook;
  if (!clip) return outcome;

  // When the paper fills the whole stage, the opaque paper alone decides every pixel
  // under the layers: clearing and the page's shadow would only be painted over.
  const covered = pageCoversView(cam, W, H, pagePx.w, pagePx.h);
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  if (clip === 'all') {
    memory.underlayShown = false;
    if (!covered) ctx.clearRect(0, 0, canvas.width, canvas.height);
    drawSheet(ctx, frame, base, covered);
    if (visible) {
      for (const src of direct) {
        ctx.save();
        toPage(ctx, base, cam);
        ctx.globalAlpha = src.alpha;
        const { f } = src;
        const area = { x: visible.x * f, y: visible.y * f, w: visible.w * f, h: visible.h * f };
        drawPart(ctx, src.canvas, { x: src.x ?? 0, y: src.y ?? 0 }, area, visible);
        ctx.restore();
      }
      if (result) ctx.drawImage(result.canvas, 0, 0, result.w, result.h, 0, 0, canvas.width, canvas.height);
    }
  } else if (result) {
    // Only the layers changed: the sheet under them comes from its copy, both drawn over
    // just the changed box, so that a stroke costs its own pixels and not the sheet's texts.
    const underlay = underlayOf(memory, frame, base, covered);
    ctx.beginPath();
    ctx.rect(clip.x, clip.y, clip.w, clip.h);
    ctx.clip();
    ctx.clearRect(clip.x, clip.y, clip.w, clip.h);
    ctx.drawImage(underlay, clip.x, clip.y, clip.w, clip.h, clip.x, clip.y, clip.w, clip.h);
    ctx.drawImage(result.canvas, clip.x, clip.y, clip.w, clip.h, clip.x, clip.y, clip.w, clip.h);
  }
  drawMarks(ctx, frame, base);
  ctx.restore();
  return outcome;
}

/** Whether two lists hold the same values, in order (`Object.is`). */
export function sameItems(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((v, i) => Object.is(v, b[i]));
}

/**
 * What the stage draws of the project on a page: its name, size and frame rate, and the
 * page's cuts with their numbers. A change elsewhere in the project (the cuts another page's
 * ink makes as its pictures come in while a project opens) leaves the stage as it is: a whole
 * sheet at fit costs tens of ms.
 */
export function sheetLook(project: Project, page: Page): unknown[] {
  const look: unknown[] = [project.name, project.sheet.pages.length, project.fps, project.resolutionK];
  project.cuts.forEach((cut, i) => {
    if (cut.pageId === page.id) look.push(cut, i);
  });
  return look;
}

// From the stage's device pixels (the base transform) to page pixels.
function toPage(ctx: CanvasRenderingContext2D, base: DOMMatrix, cam: Camera): void {
  ctx.setTransform(base);
  ctx.scale(cam.scale, cam.scale);
  ctx.translate(-cam.x, -cam.y);
}

// What lies under the layers: the page's shadow, the paper, the selected row's band,
// the reference pictures, the printed frame and the cells' texts.
function drawSheet(
  ctx: CanvasRenderingContext2D,
  frame: StageFrame,
  base: DOMMatrix,
  covered: boolean,
): void {
  const { cam, pagePx, resolutionK: K } = frame;
  ctx.save();
  toPage(ctx, base, cam);
  if (!covered) {
    ctx.save();
    ctx.shadowColor = 'rgba(0, 0, 0, 0.55)';
    ctx.shadowBlur = 36 * frame.ratio;
    ctx.shadowOffsetY = 14 * frame.ratio;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, pagePx.w, pagePx.h);
    ctx.restore();
  }
  ctx.fillStyle = sheetColors.paper;
  ctx.fillRect(0, 0, pagePx.w, pagePx.h);
  if (frame.selectedRow !== null) {
    const band = toPixelRect(frame.geometry.rowBand(frame.selectedRow), K);
    ctx.fillStyle = sheetColors.selectFill;
    ctx.fillRect(band.x, band.y, band.w, band.h);
  }
  for (const cut of frame.project.cuts) {
    if (cut.pageId !== frame.page.id || !cut.refImage) continue;
    drawRefImage(ctx, cut, toPixelRect(frame.geometry.cell(cut.row, 'picture'), K), frame.onPictureLoad);
  }
  const px = 1 / (K * cam.scale);
  ctx.scale(K, K);
  drawSheetFrame(ctx, frame.project, frame.page, frame.geometry, px, frame.t);
  drawCellTexts(ctx, frame.project, frame.page, frame.geometry, px, frame.editing, frame.mode);
  ctx.restore();
}

// The sheet under the layers as the last whole frame drew it, drawn once into a canvas of
// the stage's size when a frame first needs it.
function underlayOf(
  memory: StageMemory,
  frame: StageFrame,
  base: DOMMatrix,
  covered: boolean,
): HTMLCanvasElement {
  const { width, height } = frame.canvas;
  let canvas = memory.underlay;
  if (!canvas || canvas.width !== width || canvas.height !== height) {
    releaseCanvas(canvas);
    canvas = memory.underlay = createCanvas(width, height);
    memory.underlayShown = false;
  }
  if (!memory.underlayShown) {
    const ctx = context2d(canvas);
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, width, height);
    drawSheet(ctx, frame, base, covered);
    ctx.restore();
    memory.underlayShown = true;
  }
  return canvas;
}

// Over the layers: the selected row's outline and the row being dragged.
function drawMarks(ctx: CanvasRenderingContext2D, frame: StageFrame, base: DOMMatrix): void {
  const { cam } = frame;
  if (frame.selectedRow === null && !frame.rowDrag) return;
  ctx.save();
  toPage(ctx, base, cam);
  if (frame.selectedRow !== null) {
    const band = toPixelRect(frame.geometry.rowBand(frame.selectedRow), frame.resolutionK);
    const inset = 0.75 / cam.scale;
    ctx.strokeStyle = sheetColors.selectLine;
    ctx.lineWidth = 1.5 / cam.scale;
    ctx.strokeRect(band.x + inset, band.y + inset, band.w - 2 * inset, band.h - 2 * inset);
  }
  if (frame.rowDrag) drawRowDrag(ctx, frame, frame.rowDrag);
  ctx.restore();
}

// The dragged row's band, and where it would land: a dashed box for a swap, a bar for an insertion.
function drawRowDrag(ctx: CanvasRenderingContext2D, frame: StageFrame, d: RowDrag): void {
  const K = frame.resolutionK;
  const u = 1 / frame.cam.scale;
  const src = toPixelRect(frame.geometry.rowBand(d.from), K);
  ctx.fillStyle = 'rgba(182, 212, 0, 0.10)';
  ctx.fillRect(src.x, src.y, src.w, src.h);
  ctx.strokeStyle = sheetColors.accent;
  ctx.lineWidth = 2 * u;
  ctx.strokeRect(src.x - u, src.y - u, src.w + 2 * u, src.h + 2 * u);
  if (!d.moved || d.to === d.from) return;
  const dst = toPixelRect(frame.geometry.rowBand(d.to), K);
  ctx.font = `600 ${11 * u}px ${monoFontStack}`;
  ctx.fillStyle = sheetColors.accent;
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  if (d.swap) {
    ctx.setLineDash([6 * u, 4 * u]);
    ctx.strokeRect(dst.x - u, dst.y - u, dst.w + 2 * u, dst.h + 2 * u);
    ctx.setLineDash([]);
    ctx.fillText(frame.t('sheet.stage.dragSwap'), dst.x, dst.y - 6 * u);
  } else {
    const y = d.to > d.from ? dst.y + dst.h : dst.y;
    ctx.lineWidth = 3 * u;
    ctx.beginPath();
    ctx.moveTo(dst.x - 6 * u, y);
    ctx.lineTo(dst.x + dst.w + 6 * u, y);
    ctx.stroke();
    ctx.fillText(frame.t('sheet.stage.dragInsert'), dst.x, y - 6 * u);
  }
}
