// The sheet stage's camera and animation loop, outside React: it holds the camera and its
// followers, fits and zooms, asks for frames, gathers each frame's description from the
// page's store and the drawing engine, and hands it to the renderer.

import type { DurationMode } from '../../model/durationMode';
import type { Geometry, Translate } from '../../model/geometry';
import type { PageRasterStore } from '../../model/rasterStore';
import type { Page, Project } from '../../model/records';
import {
  fitCamera,
  initialMinScale,
  maxScale,
  minScaleShare,
  mipScaleLimit,
  normalizeDegrees,
  rotateAt,
  zoomAt,
  type Camera,
} from '../camera';
import type { DrawingEngine } from '../drawingEngine';
import { mergeDamage, unionRect, type Rect } from '../../model/rects';
import type { RowDrag } from '../sheetInput';
import { footerHeight, scrollbarSize, type CameraLink } from '../StageFooter';
import {
  disposeStageMemory,
  newStageMemory,
  renderStage,
  type StageCellEdit,
  type StageFrame,
  type StageLayer,
} from './renderStage';

/** What the stage shows and whom it tells, read afresh for every frame. */
export interface StageInputs {
  store: PageRasterStore;
  engine: DrawingEngine;
  project: Project;
  page: Page;
  geometry: Geometry;
  selectedRow: number | null;
  editing: StageCellEdit | null;
  t: Translate;
  mode: DurationMode;
  pageReadyTick: number;
  onScaleChange?: (scale: number) => void;
  onRotationChange?: (degrees: number) => void;
}

// A coarse frame is followed by a sharp one this long after.
const followUpMs = 140;

/** The camera, the frame loop and what the last frame drew, for one stage. */
export class StageController {
  /** The row being dragged, drawn over the sheet. */
  rowDrag: RowDrag | null = null;
  /** Whether the camera follows the stage's size with a fit. */
  autoFit = true;
  /** The camera's link for the scroll bars and the zoom field. */
  readonly link: CameraLink;

  private readonly inputs: () => StageInputs;
  private readonly cameraMoved: (prev: Camera | null, cam: Camera) => void;
  private camera: Camera | null = null;
  private minScale = initialMinScale;
  private readonly listeners = new Set<() => void>();
  private canvas: HTMLCanvasElement | null = null;
  private element: HTMLElement | null = null;
  private memory = newStageMemory();
  private frameId = 0;
  private followUp: ReturnType<typeof setTimeout> | null = null;
  // The page and store revision the cache last drew, and the engine's damage not drawn yet.
  private drawn: { pageId: string; rev: number } | null = null;
  // The page and store revision the last frame, cached or not, showed.
  private shownRev: { pageId: string; rev: number } | null = null;
  private strokeDamage: Rect | null = null;

  /** `cameraMoved` is told of every camera change after the followers. */
  constructor(
    inputs: () => StageInputs,
    cameraMoved: (prev: Camera | null, cam: Camera) => void = () => undefined,
  ) {
    this.inputs = inputs;
    this.cameraMoved = cameraMoved;
    this.link = {
      get: () => this.camera,
      subscribe: (l) => {
        this.listeners.add(l);
        return () => this.listeners.delete(l);
      },
      set: (cam) => {
        this.autoFit = false;
        this.setCamera(cam);
      },
      viewSize: () => this.viewSize(),
    };
  }

  /** The camera, or null before the first fit. */
  get cam(): Camera | null {
    return this.camera;
  }

  /** Draws into this canvas, sized after this element (the stage). */
  attach(element: HTMLElement, canvas: HTMLCanvasElement): void {
    this.element = element;
    this.canvas = canvas;
  }

  /** Stops the loop and frees what the frames held. */
  dispose(): void {
    if (this.frameId) cancelAnimationFrame(this.frameId);
    this.frameId = 0;
    if (this.followUp) clearTimeout(this.followUp);
    this.followUp = null;
    disposeStageMemory(this.memory);
    this.memory = newStageMemory();
  }

  /** Redraws on changed layer pixels and strokes; returns the unsubscription. */
  follow(engine: DrawingEngine, store: PageRasterStore): () => void {
    const request = () => this.requestDamageRender();
    engine.onChange = request;
    const stopStore = store.subscribe(request);
    return () => {
      if (engine.onChange === request) engine.onChange = null;
      stopStore();
    };
  }

  /** The stage's view without its scroll bar and footer, CSS px. */
  viewSize(): { w: number; h: number } {
    const el = this.element;
    return {
      w: Math.max(1, (el?.clientWidth ?? 1) - scrollbarSize),
      h: Math.max(1, (el?.clientHeight ?? 1) - footerHeight),
    };
  }

  /** The stage's centre, CSS px. */
  centre(): { x: number; y: number } {
    const el = this.element;
    return { x: (el?.clientWidth ?? 0) / 2, y: (el?.clientHeight ?? 0) / 2 };
  }

  /** Moves the camera; the followers, the owner and the next frame learn of it. */
  setCamera(cam: Camera): void {
    const prev = this.camera;
    this.camera = cam;
    for (const l of [...this.listeners]) l();
    const inputs = this.inputs();
    inputs.onScaleChange?.(cam.scale);
    if (!prev || prev.rot !== cam.rot || prev.pivotX !== cam.pivotX || prev.pivotY !== cam.pivotY) {
      inputs.onRotationChange?.(Math.round(normalizeDegrees(((cam.rot ?? 0) * 180) / Math.PI)));
    }
    this.cameraMoved(prev, cam);
    this.scheduleRender();
  }

  /** Fits the page in the view, keeping the rotation, and follows the stage's size again. */
  fit(): void {
    const v = this.viewSize();
    const pagePx = this.inputs().store.pagePx;
    const cam = fitCamera(v.w, v.h, pagePx.w, pagePx.h, 0.94, this.camera?.rot ?? 0);
    this.minScale = minScaleShare * cam.scale;
    this.autoFit = true;
    this.setCamera(cam);
  }

  /** Zooms by a factor about a stage point. */
  zoomAbout(factor: number, sx: number, sy: number): void {
    const cam = this.camera;
    if (!cam) return;
    this.setCamera(zoomAt(cam, factor, sx, sy, this.minScale, maxScale));
  }

  /** Zooms by a factor about the centre. */
  zoomBy(factor: number): void {
    this.autoFit = false;
    const c = this.centre();
    this.zoomAbout(factor, c.x, c.y);
  }

  /** Zooms to a percentage about the centre. */
  setZoomPercent(p: number): void {
    this.autoFit = false;
    const cam = this.camera;
    if (!cam || !(p > 0)) return;
    const c = this.centre();
    this.zoomAbout(p / 100 / cam.scale, c.x, c.y);
  }

  /** Turns the view to an angle about the centre. */
  setRotation(degrees: number): void {
    const cam = this.camera;
    if (!cam) return;
    const c = this.centre();
    this.setCamera(rotateAt(cam, (normalizeDegrees(degrees) * Math.PI) / 180, c.x, c.y));
  }

  /** The colour the stage shows at a client point, or null outside it. */
  sampleColor(clientX: number, clientY: number): string | null {
    const canvas = this.canvas;
    if (!canvas) return null;
    const r = canvas.getBoundingClientRect();
    if (clientX < r.left || clientY < r.top || clientX >= r.right || clientY >= r.bottom) return null;
    const x = Math.floor(((clientX - r.left) * canvas.width) / r.width);
    const y = Math.floor(((clientY - r.top) * canvas.height) / r.height);
    const d = canvas.getContext('2d')?.getImageData(x, y, 1, 1).data;
    if (!d) return null;
    return `#${[d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
  }

  /** The canvas follows the stage at device resolution; a new size is drawn at once. */
  resize(): void {
    const el = this.element;
    const canvas = this.canvas;
    if (!el || !canvas) return;
    const R = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(el.clientWidth * R));
    const h = Math.max(1, Math.round(el.clientHeight * R));
    if (!this.camera || this.autoFit) this.fit();
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      if (this.frameId) cancelAnimationFrame(this.frameId);
      this.renderNow();
    } else this.scheduleRender();
  }

  /** Asks for a whole frame. */
  scheduleRender(): void {
    this.memory.whole = true;
    this.requestDamageRender();
  }

  /** Asks for a frame for changed layer pixels alone: it may redraw just the changed region. */
  requestDamageRender(): void {
    if (this.frameId) return;
    this.frameId = requestAnimationFrame(() => this.renderNow());
  }

  /** Draws a frame now. */
  renderNow(): void {
    this.frameId = 0;
    const canvas = this.canvas;
    const cam = this.camera;
    if (!canvas || !cam) return;
    const frame = this.describe(canvas, cam);
    const outcome = renderStage(frame, this.memory);
    this.shownRev = { pageId: frame.page.id, rev: this.inputs().store.revision(frame.page.id) };
    if (outcome.cached) {
      this.drawn = { pageId: frame.page.id, rev: this.inputs().store.revision(frame.page.id) };
      this.strokeDamage = null;
      if (this.followUp) clearTimeout(this.followUp);
      this.followUp = outcome.coarse ? setTimeout(() => this.scheduleRender(), followUpMs) : null;
    }
  }

  // The frame as the store, the engine and the owner's inputs stand now.
  private describe(canvas: HTMLCanvasElement, cam: Camera): StageFrame {
    const p = this.inputs();
    const { store, engine, page } = p;
    // A stroke still settling was split between the layer, its mip and the overlay for the
    // view it was lifted in; shown the other way, a part would show twice or not at all.
    const showsLayers = cam.scale >= mipScaleLimit;
    if (showsLayers !== engine.screenShowsLayers) engine.settle();
    engine.screenShowsLayers = showsLayers;
    const layers: StageLayer[] = [];
    for (const layer of page.layers) {
      if (!layer.visible || !store.hasLayer(page.id, layer.id) || store.isLayerBlank(page.id, layer.id))
        continue;
      layers.push({
        id: layer.id,
        live: store.shownLayerCanvas(page.id, layer.id),
        mip: store.shownMip(page.id, layer.id),
        opacity: layer.opacity,
      });
    }
    // A finished stroke stays on the overlay where the layers (or their mips) shown do not
    // hold it yet.
    const settling = engine.settlingPageId === page.id && (!showsLayers || engine.settlingGoesIn);
    this.strokeDamage = unionRect(this.strokeDamage, engine.takeDamage());
    const last = this.drawn;
    const storeDamage = last && last.pageId === page.id ? store.damageSince(page.id, last.rev) : 'all';
    const shown = this.shownRev;
    const rev = store.revision(page.id);
    const shownDamage =
      !shown || shown.pageId !== page.id
        ? 'all'
        : shown.rev === rev
          ? null
          : store.damageSince(page.id, shown.rev);
    return {
      canvas,
      ratio: window.devicePixelRatio || 1,
      cam,
      pagePx: store.pagePx,
      resolutionK: p.project.resolutionK,
      geometry: p.geometry,
      project: p.project,
      page,
      layers,
      stroke:
        engine.isStroking || settling ? { canvas: engine.overlay, f: 1, alpha: engine.overlayAlpha } : null,
      damage: mergeDamage(storeDamage, this.strokeDamage),
      shownDamage,
      selectedRow: p.selectedRow,
      editing: p.editing,
      rowDrag: this.rowDrag,
      t: p.t,
      mode: p.mode,
      extra: [store, engine, p.pageReadyTick],
      now: performance.now(),
      onPictureLoad: () => this.scheduleRender(),
    };
  }
}
