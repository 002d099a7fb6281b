// The sheet stage: shows the current page (paper, frame, texts, reference images, layers
// and the stroke in progress), owns the camera, and turns pointer, wheel and drop input
// into engine strokes, cell edits, row drags and camera moves.

import {
  useEffect,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type Ref,
} from 'react';
import { useT } from '../i18n/useT';
import { cycleDurationMode, durationMode, subscribeDurationMode } from '../model/durationMode';
import { durationExample, isMultilineCell } from '../model/durations';
import { hitTestCell, jp5Geometry, toPixelRect } from '../model/geometry';
import type { PageRasterStore } from '../model/rasterStore';
import type { Page, Project } from '../model/records';
import type { Tool } from './brushes';
import {
  cameraSummary,
  fitCamera,
  initialMinScale,
  maxScale,
  minScaleShare,
  mipScaleLimit,
  normalizeDegrees,
  pageCoversView,
  rotateAt,
  screenToPage,
  visiblePageRect,
  zoomAt,
  type Camera,
} from './camera';
import { stageCursor } from './cursor';
import type { DrawingEngine } from './drawingEngine';
import { drawRefImage } from './images';
import { ViewportRenderCache, type RenderResult, type RenderSource } from './renderCache';
import { mergeDamage } from './rects';
import { drawCellTexts, drawSheetFrame, monoFontStack, sheetColors, textFontStack } from './sheetPaint';
import {
  dragRowAt,
  idleGesture,
  pointerDown,
  pointerMove,
  pointerUp,
  type Gesture,
  type InputEffect,
  type InputResult,
  type PointerInfo,
} from './sheetInput';
import { footerHeight, scrollbarSize, StageFooter, type CameraLink } from './StageFooter';

/** The open cell edit as the stage shows it. */
export interface StageCellEdit {
  row: number;
  kind: string;
  text: string;
}

/** What the stage offers its owner. */
export interface SheetStageHandle {
  zoomBy(factor: number): void;
  fit(): void;
  setRotation(degrees: number): void;
  scheduleRender(): void;
  setZoomPercent(p: number): void;
  sampleColor(clientX: number, clientY: number): string | null;
}

/** Properties of the sheet stage. */
export interface SheetStageProps {
  ref?: Ref<SheetStageHandle>;
  store: PageRasterStore;
  engine: DrawingEngine;
  project: Project;
  page: Page;
  pageReadyTick: number;
  tool: Tool;
  eraserSize: number;
  zoomDir: 'in' | 'out';
  onScaleChange?: (scale: number) => void;
  selectedRow: number | null;
  onRowPointer?: (row: number) => void;
  onFieldClick?: (row: number, kind: string) => void;
  editing: StageCellEdit | null;
  onEditChange?: (text: string) => void;
  onEditCommit?: () => void;
  onEditCancel?: () => void;
  onRowDrop?: (from: number, to: number, mode: 'swap' | 'insert') => void;
  onImageDrop?: (row: number, dataUrl: string, fileName: string) => void;
  onRotationChange?: (degrees: number) => void;
}

interface TextDraft {
  x: number;
  y: number;
  value: string;
}

// Frames closer together than this count as a moving view.
const motionWindowMs = 250;
// A coarse frame is followed by a sharp one this long after.
const followUpMs = 140;

function hasImageFile(dt: DataTransfer | null): boolean {
  if (!dt) return false;
  return [...dt.items].some((i) => i.kind === 'file' && i.type.startsWith('image/'));
}

function readDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

/** The sheet stage component. */
export function SheetStage(props: SheetStageProps) {
  const t = useT();
  const mode = useSyncExternalStore(subscribeDurationMode, durationMode);
  const { store, engine, project, page } = props;
  const K = project.resolutionK;
  const pagePx = store.pagePx;
  const geometry = useMemo(() => jp5Geometry(project.aspectRatio), [project.aspectRatio]);

  const stageRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const tRef = useRef(t);
  tRef.current = t;
  const modeRef = useRef(mode);
  modeRef.current = mode;

  const camRef = useRef<Camera | null>(null);
  const camListeners = useRef(new Set<() => void>());
  const autoFit = useRef(true);
  const minScale = useRef(initialMinScale);
  const gesture = useRef<Gesture>(idleGesture);
  const cacheRef = useRef<ViewportRenderCache | null>(null);
  const lastRendered = useRef<{ pageId: string; rev: number } | null>(null);
  // What the last frame showed besides the layers, and whether the next must be drawn whole.
  const shownLook = useRef<unknown[] | null>(null);
  const wholeFrame = useRef(true);
  const motion = useRef<{ text: string; t: number }>({ text: '', t: 0 });
  const frame = useRef(0);
  const followUp = useRef<ReturnType<typeof setTimeout> | null>(null);
  const dragRef = useRef<Gesture | null>(null);
  const [size, setSize] = useState({ w: 0, h: 0 });
  const [camTick, setCamTick] = useState(0);
  const [textDraft, setTextDraft] = useState<TextDraft | null>(null);
  const textDraftRef = useRef(textDraft);
  textDraftRef.current = textDraft;
  const textBoxRef = useRef<HTMLTextAreaElement>(null);
  // A new text box takes the keyboard, so typed letters never reach the tool shortcuts.
  const textBoxOpen = textDraft !== null;
  useEffect(() => {
    if (textBoxOpen) textBoxRef.current?.focus();
  }, [textBoxOpen]);
  const [dropRow, setDropRow] = useState<number | null>(null);
  const dropRowRef = useRef(dropRow);
  dropRowRef.current = dropRow;

  const renderNow = () => {
    frame.current = 0;
    const canvas = canvasRef.current;
    const cam = camRef.current;
    if (!canvas || !cam) return;
    const p = latest.current;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    const R = window.devicePixelRatio || 1;
    const W = canvas.clientWidth;
    const H = canvas.clientHeight;
    ctx.setTransform(R, 0, 0, R, 0, 0);
    if (cam.rot) {
      ctx.translate(cam.pivotX ?? 0, cam.pivotY ?? 0);
      ctx.rotate(cam.rot);
      ctx.translate(-(cam.pivotX ?? 0), -(cam.pivotY ?? 0));
    }
    const base = ctx.getTransform();
    const px = 1 / (K * cam.scale);

    // The layers first: the cache says which pixels changed, and when nothing but those
    // did, only they are drawn again.
    const visible = visiblePageRect(cam, W, H, pagePx.w, pagePx.h);
    const summary = cameraSummary(cam);
    const direct: RenderSource[] = [];
    let result: RenderResult | null = null;
    if (visible) {
      const useMips = cam.scale < mipScaleLimit;
      const useCache = !useMips || p.engine.isStroking;
      const now = performance.now();
      const moving = summary !== motion.current.text && now - motion.current.t < motionWindowMs;
      if (summary !== motion.current.text) motion.current = { text: summary, t: now };
      const sources: RenderSource[] = [];
      let key = p.page.id;
      for (const layer of p.page.layers) {
        if (
          !layer.visible ||
          !p.store.hasLayer(p.page.id, layer.id) ||
          p.store.isLayerBlank(p.page.id, layer.id)
        )
          continue;
        const live = useMips ? null : p.store.peekLayerCanvas(p.page.id, layer.id);
        const src = live ?? p.store.getMip(p.page.id, layer.id);
        const f = live ? 1 : src.width / pagePx.w;
        const alpha = layer.opacity / 100;
        if (useCache) {
          sources.push({ canvas: src, f, alpha });
          key += `/${layer.id}:${layer.opacity}:${f}`;
        } else {
          direct.push({ canvas: src, f, alpha });
        }
      }
      const engineDamage = p.engine.takeDamage();
      if (useCache) {
        if (p.engine.isStroking)
          sources.push({ canvas: p.engine.overlay, f: 1, alpha: p.engine.overlayAlpha });
        const last = lastRendered.current;
        const storeDamage =
          last && last.pageId === p.page.id ? p.store.damageSince(p.page.id, last.rev) : 'all';
        cacheRef.current ??= new ViewportRenderCache();
        result = cacheRef.current.render({
          width: canvas.width,
          height: canvas.height,
          transform: base,
          cam,
          visible,
          sources,
          key,
          damage: mergeDamage(storeDamage, engineDamage),
          moving,
        });
        lastRendered.current = { pageId: p.page.id, rev: p.store.revision(p.page.id) };
        if (followUp.current) clearTimeout(followUp.current);
        followUp.current = null;
        if (result.coarse) followUp.current = setTimeout(() => scheduleRender(), followUpMs);
      }
    }

    const look = [
      canvas.width,
      canvas.height,
      R,
      summary,
      p.store,
      p.engine,
      p.page,
      p.project,
      geometry,
      p.selectedRow,
      p.editing,
      tRef.current,
      modeRef.current,
      dragRef.current,
      p.pageReadyTick,
    ];
    const same =
      !wholeFrame.current && !!shownLook.current && look.every((v, i) => Object.is(v, shownLook.current![i]));
    const clip = same && result && !result.coarse && result.dirty !== 'all' ? result.dirty : 'all';
    wholeFrame.current = false;
    shownLook.current = look;
    if (!clip) return;

    // When the paper fills the whole stage, the opaque paper alone decides every pixel
    // under the layers: clearing and the page's shadow would only be painted over.
    const covered = pageCoversView(cam, W, H, pagePx.w, pagePx.h);
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (clip !== 'all') {
      ctx.beginPath();
      ctx.rect(clip.x, clip.y, clip.w, clip.h);
      ctx.clip();
      if (!covered) ctx.clearRect(clip.x, clip.y, clip.w, clip.h);
    } else if (!covered) ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.setTransform(base);
    // Page pixels.
    ctx.save();
    ctx.scale(cam.scale, cam.scale);
    ctx.translate(-cam.x, -cam.y);
    if (!covered) {
      ctx.save();
      ctx.shadowColor = 'rgba(0, 0, 0, 0.55)';
      ctx.shadowBlur = 36 * R;
      ctx.shadowOffsetY = 14 * R;
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, pagePx.w, pagePx.h);
      ctx.restore();
    }
    ctx.fillStyle = sheetColors.paper;
    ctx.fillRect(0, 0, pagePx.w, pagePx.h);
    if (p.selectedRow !== null) {
      const band = toPixelRect(geometry.rowBand(p.selectedRow), K);
      ctx.fillStyle = sheetColors.selectFill;
      ctx.fillRect(band.x, band.y, band.w, band.h);
    }
    for (const cut of p.project.cuts) {
      if (cut.pageId !== p.page.id || !cut.refImage) continue;
      drawRefImage(ctx, cut, toPixelRect(geometry.cell(cut.row, 'picture'), K), scheduleRender);
    }
    ctx.save();
    ctx.scale(K, K);
    drawSheetFrame(ctx, p.project, p.page, geometry, px, tRef.current);
    drawCellTexts(ctx, p.project, p.page, geometry, px, p.editing, modeRef.current);
    ctx.restore();

    if (visible) {
      for (const src of direct) {
        ctx.save();
        ctx.globalAlpha = src.alpha;
        ctx.drawImage(
          src.canvas,
          visible.x * src.f,
          visible.y * src.f,
          visible.w * src.f,
          visible.h * src.f,
          visible.x,
          visible.y,
          visible.w,
          visible.h,
        );
        ctx.restore();
      }
      if (result) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.drawImage(result.canvas, 0, 0, result.w, result.h, 0, 0, canvas.width, canvas.height);
        ctx.restore();
      }
    }

    if (p.selectedRow !== null) {
      const band = toPixelRect(geometry.rowBand(p.selectedRow), K);
      const inset = 0.75 / cam.scale;
      ctx.strokeStyle = sheetColors.selectLine;
      ctx.lineWidth = 1.5 / cam.scale;
      ctx.strokeRect(band.x + inset, band.y + inset, band.w - 2 * inset, band.h - 2 * inset);
    }
    const g = dragRef.current;
    if (g && g.kind === 'rowDrag') drawRowDrag(ctx, g.drag, cam.scale);
    ctx.restore();
    ctx.restore();
  };

  const drawRowDrag = (
    ctx: CanvasRenderingContext2D,
    d: { from: number; to: number; swap: boolean; moved: boolean },
    scale: number,
  ) => {
    const u = 1 / scale;
    const src = toPixelRect(geometry.rowBand(d.from), K);
    ctx.fillStyle = 'rgba(182, 212, 0, 0.10)';
    ctx.fillRect(src.x, src.y, src.w, src.h);
    ctx.strokeStyle = sheetColors.accent;
    ctx.lineWidth = 2 * u;
    ctx.strokeRect(src.x - u, src.y - u, src.w + 2 * u, src.h + 2 * u);
    if (!d.moved || d.to === d.from) return;
    const dst = toPixelRect(geometry.rowBand(d.to), K);
    ctx.font = `600 ${11 * u}px ${monoFontStack}`;
    ctx.fillStyle = sheetColors.accent;
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    if (d.swap) {
      ctx.setLineDash([6 * u, 4 * u]);
      ctx.strokeRect(dst.x - u, dst.y - u, dst.w + 2 * u, dst.h + 2 * u);
      ctx.setLineDash([]);
      ctx.fillText(tRef.current('sheet.stage.dragSwap'), dst.x, dst.y - 6 * u);
    } else {
      const y = d.to > d.from ? dst.y + dst.h : dst.y;
      ctx.lineWidth = 3 * u;
      ctx.beginPath();
      ctx.moveTo(dst.x - 6 * u, y);
      ctx.lineTo(dst.x + dst.w + 6 * u, y);
      ctx.stroke();
      ctx.fillText(tRef.current('sheet.stage.dragInsert'), dst.x, y - 6 * u);
    }
  };

  const scheduleRender = () => {
    wholeFrame.current = true;
    requestDamageRender();
  };

  // A redraw for changed layer pixels alone: the frame may redraw just the changed region.
  const requestDamageRender = () => {
    if (frame.current) return;
    frame.current = requestAnimationFrame(renderNow);
  };

  const viewSize = () => {
    const el = stageRef.current;
    return {
      w: Math.max(1, (el?.clientWidth ?? 1) - scrollbarSize),
      h: Math.max(1, (el?.clientHeight ?? 1) - footerHeight),
    };
  };

  const setCamera = (cam: Camera) => {
    const prev = camRef.current;
    camRef.current = cam;
    for (const l of [...camListeners.current]) l();
    latest.current.onScaleChange?.(cam.scale);
    if (!prev || prev.rot !== cam.rot || prev.pivotX !== cam.pivotX || prev.pivotY !== cam.pivotY) {
      latest.current.onRotationChange?.(Math.round(normalizeDegrees(((cam.rot ?? 0) * 180) / Math.PI)));
    }
    if (
      latest.current.editing ||
      textDraftRef.current ||
      dropRowRef.current !== null ||
      !prev ||
      prev.rot !== cam.rot
    ) {
      setCamTick((n) => n + 1);
    }
    scheduleRender();
  };

  const fit = () => {
    const v = viewSize();
    const cam = fitCamera(v.w, v.h, pagePx.w, pagePx.h, 0.94, camRef.current?.rot ?? 0);
    minScale.current = minScaleShare * cam.scale;
    autoFit.current = true;
    setCamera(cam);
  };

  const zoomAbout = (factor: number, sx: number, sy: number) => {
    const cam = camRef.current;
    if (!cam) return;
    setCamera(zoomAt(cam, factor, sx, sy, minScale.current, maxScale));
  };

  const centre = () => {
    const el = stageRef.current;
    return { x: (el?.clientWidth ?? 0) / 2, y: (el?.clientHeight ?? 0) / 2 };
  };

  const handle: SheetStageHandle = {
    zoomBy(factor) {
      autoFit.current = false;
      const c = centre();
      zoomAbout(factor, c.x, c.y);
    },
    fit,
    setRotation(degrees) {
      const cam = camRef.current;
      if (!cam) return;
      const c = centre();
      setCamera(rotateAt(cam, (normalizeDegrees(degrees) * Math.PI) / 180, c.x, c.y));
    },
    scheduleRender,
    setZoomPercent(p) {
      autoFit.current = false;
      const cam = camRef.current;
      if (!cam || !(p > 0)) return;
      const c = centre();
      zoomAbout(p / 100 / cam.scale, c.x, c.y);
    },
    sampleColor(clientX, clientY) {
      const canvas = canvasRef.current;
      if (!canvas) return null;
      const r = canvas.getBoundingClientRect();
      if (clientX < r.left || clientY < r.top || clientX >= r.right || clientY >= r.bottom) return null;
      const x = Math.floor(((clientX - r.left) * canvas.width) / r.width);
      const y = Math.floor(((clientY - r.top) * canvas.height) / r.height);
      const d = canvas.getContext('2d')?.getImageData(x, y, 1, 1).data;
      if (!d) return null;
      return `#${[d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
    },
  };
  useImperativeHandle(props.ref, () => handle);

  const link = useMemo<CameraLink>(
    () => ({
      get: () => camRef.current,
      subscribe(l) {
        camListeners.current.add(l);
        return () => camListeners.current.delete(l);
      },
      set(cam) {
        autoFit.current = false;
        setCamera(cam);
      },
      viewSize,
    }),
    // The link reads only refs; one per stage.
    [],
  );

  // Sizing: the canvas follows the stage at device resolution; a size change draws at once.
  useEffect(() => {
    const el = stageRef.current;
    const canvas = canvasRef.current;
    if (!el || !canvas) return;
    const resize = () => {
      const R = window.devicePixelRatio || 1;
      const w = Math.max(1, Math.round(el.clientWidth * R));
      const h = Math.max(1, Math.round(el.clientHeight * R));
      setSize({ w: el.clientWidth, h: el.clientHeight });
      if (!camRef.current || autoFit.current) fit();
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
        if (frame.current) cancelAnimationFrame(frame.current);
        renderNow();
      } else scheduleRender();
    };
    const observer = new ResizeObserver(resize);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    const request = () => requestDamageRender();
    engine.onChange = request;
    const stopStore = store.subscribe(request);
    return () => {
      if (engine.onChange === request) engine.onChange = null;
      stopStore();
    };
  }, [engine, store]);

  useEffect(() => {
    let live = true;
    const fonts = document.fonts;
    if (!fonts) return;
    fonts.ready
      .then(() =>
        Promise.allSettled(
          ['600 16px "Inter Tight"', '700 16px "Noto Sans JP"', '600 16px "JetBrains Mono"'].map((f) =>
            fonts.load(f),
          ),
        ),
      )
      .then(
        () => live && scheduleRender(),
        () => undefined,
      );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    return () => {
      if (frame.current) cancelAnimationFrame(frame.current);
      if (followUp.current) clearTimeout(followUp.current);
      cacheRef.current?.dispose();
      cacheRef.current = null;
    };
  }, []);

  useEffect(() => {
    if (!camRef.current) fit();
    scheduleRender();
  }, [page, project, geometry, props.selectedRow, props.editing, props.pageReadyTick, t, mode]);

  // The wheel zooms about the pointer; the page must not scroll.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      autoFit.current = false;
      if (e.deltaY === 0) return;
      const r = canvas.getBoundingClientRect();
      zoomAbout(e.deltaY < 0 ? 1.1 : 1 / 1.1, e.clientX - r.left, e.clientY - r.top);
    };
    canvas.addEventListener('wheel', onWheel, { passive: false });
    return () => canvas.removeEventListener('wheel', onWheel);
  }, []);

  const cellLookup = (x: number, y: number) => hitTestCell(geometry, K, x, y)?.rect ?? null;

  const infoOf = (e: PointerEvent): PointerInfo => {
    const r = canvasRef.current!.getBoundingClientRect();
    const sx = e.clientX - r.left;
    const sy = e.clientY - r.top;
    const cam = camRef.current!;
    const pt = screenToPage(cam, sx, sy);
    const hit = hitTestCell(geometry, K, pt.x, pt.y);
    const pressure = e.pointerType === 'pen' && e.pressure > 0 ? e.pressure : 1;
    return {
      sx,
      sy,
      button: e.button,
      shift: e.shiftKey,
      ctrl: e.ctrlKey || e.metaKey,
      alt: e.altKey,
      t: e.timeStamp,
      point: { x: pt.x, y: pt.y, pressure },
      cell: hit ? { row: hit.row, kind: hit.kind } : null,
      dragRow: dragRowAt(pt.y, K, geometry.rowsTop, geometry.rowH),
    };
  };

  const inputContext = () => {
    const p = latest.current;
    return {
      tool: p.tool,
      zoomDir: p.zoomDir,
      cam: camRef.current,
      center: centre(),
      stroking: p.engine.isStroking,
      hasFieldClick: !!p.onFieldClick,
      editorOpen: !!p.editing,
      textOpen: !!textDraftRef.current,
    };
  };

  const stampText = () => {
    const d = textDraftRef.current;
    setTextDraft(null);
    textDraftRef.current = null;
    if (d && d.value.trim() !== '') latest.current.engine.commitText(d.x, d.y, d.value);
  };

  const apply = (result: InputResult, e: PointerEvent) => {
    gesture.current = result.gesture;
    dragRef.current = result.gesture.kind === 'rowDrag' ? result.gesture : null;
    const p = latest.current;
    for (const fx of result.effects) runEffect(fx, p, e);
  };

  const runEffect = (fx: InputEffect, p: SheetStageProps, e: PointerEvent) => {
    switch (fx.kind) {
      case 'capture':
        canvasRef.current?.setPointerCapture?.(e.pointerId);
        break;
      case 'endAutoFit':
        autoFit.current = false;
        break;
      case 'zoomAt':
        zoomAbout(fx.factor, fx.sx, fx.sy);
        break;
      case 'setCamera':
        setCamera(fx.cam);
        break;
      case 'rowPointer':
        p.onRowPointer?.(fx.row);
        break;
      case 'commitEdit':
        p.onEditCommit?.();
        break;
      case 'stampText':
        stampText();
        break;
      case 'openText':
        // The press's own mouse-down would move the focus off the new box again.
        e.preventDefault();
        setTextDraft({ x: fx.x, y: fx.y, value: '' });
        break;
      case 'strokeStart':
        p.engine.strokeStart(fx.point, fx.shift, cellLookup);
        break;
      case 'strokeMove':
        p.engine.strokeMove(fx.point, fx.shift, fx.ctrl);
        break;
      case 'strokeEnd':
        p.engine.strokeEnd();
        break;
      case 'cancelStroke':
        p.engine.cancelStroke();
        break;
      case 'fieldClick':
        p.onFieldClick?.(fx.row, fx.cellKind);
        break;
      case 'cycleDuration':
        cycleDurationMode();
        break;
      case 'rowDrop':
        p.onRowDrop?.(fx.from, fx.to, fx.mode);
        break;
      case 'redraw':
        scheduleRender();
        break;
    }
  };

  const onPointerDown = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (!camRef.current) return;
    apply(pointerDown(gesture.current, infoOf(e.nativeEvent), inputContext()), e.nativeEvent);
  };

  const onPointerMove = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (!camRef.current || gesture.current.kind === 'idle') return;
    const native = e.nativeEvent;
    // A fast pen delivers several positions per frame; a stroke takes them all.
    const events =
      gesture.current.kind === 'stroke' && native.getCoalescedEvents ? native.getCoalescedEvents() : [];
    for (const ev of events.length > 0 ? events : [native])
      apply(pointerMove(gesture.current, infoOf(ev), inputContext()), native);
  };

  const onPointerEnd = (e: React.PointerEvent<HTMLCanvasElement>, tapAllowed: boolean) => {
    if (!camRef.current) return;
    if (gesture.current.kind === 'idle' && !latest.current.engine.isStroking) return;
    apply(pointerUp(gesture.current, infoOf(e.nativeEvent), inputContext(), tapAllowed), e.nativeEvent);
  };

  const cam = camRef.current;
  const toStage = (x: number, y: number) =>
    cam ? { x: (x - cam.x) * cam.scale, y: (y - cam.y) * cam.scale } : { x: 0, y: 0 };
  const editRect =
    props.editing && cam ? toPixelRect(geometry.cell(props.editing.row, props.editing.kind), K) : null;
  const dropRect = dropRow !== null && cam ? toPixelRect(geometry.cell(dropRow, 'picture'), K) : null;
  void camTick;

  const rowAtClient = (clientX: number, clientY: number): number | null => {
    const c = canvasRef.current;
    const cm = camRef.current;
    if (!c || !cm) return null;
    const r = c.getBoundingClientRect();
    const pt = screenToPage(cm, clientX - r.left, clientY - r.top);
    return hitTestCell(geometry, K, pt.x, pt.y)?.row ?? null;
  };

  return (
    <div
      ref={stageRef}
      style={{
        position: 'relative',
        width: '100%',
        height: '100%',
        overflow: 'hidden',
        background: sheetColors.stage,
      }}
      onDragOver={(e) => {
        if (!props.onImageDrop || !hasImageFile(e.dataTransfer)) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'copy';
        const row = rowAtClient(e.clientX, e.clientY);
        if (row !== dropRow) setDropRow(row);
      }}
      onDragLeave={() => setDropRow(null)}
      onDrop={(e) => {
        if (!props.onImageDrop) return;
        e.preventDefault();
        setDropRow(null);
        const row = rowAtClient(e.clientX, e.clientY);
        const file = [...e.dataTransfer.files].find((f) => f.type.startsWith('image/'));
        if (row === null || !file) return;
        const onImageDrop = props.onImageDrop;
        readDataUrl(file).then(
          (url) => onImageDrop(row, url, file.name),
          () => undefined,
        );
      }}
    >
      <canvas
        ref={canvasRef}
        role="img"
        aria-label={t('sheet.stage.canvas')}
        style={{
          position: 'absolute',
          inset: 0,
          width: '100%',
          height: '100%',
          touchAction: 'none',
          cursor: stageCursor(props.tool, props.eraserSize, cam?.scale ?? 1, props.zoomDir),
        }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={(e) => onPointerEnd(e, true)}
        onPointerLeave={(e) => onPointerEnd(e, false)}
        onPointerCancel={(e) => onPointerEnd(e, false)}
        onContextMenu={(e) => e.preventDefault()}
      />
      <div
        style={{
          position: 'absolute',
          inset: 0,
          pointerEvents: 'none',
          transformOrigin: `${cam?.pivotX ?? 0}px ${cam?.pivotY ?? 0}px`,
          transform: cam?.rot ? `rotate(${cam.rot}rad)` : undefined,
        }}
      >
        {dropRect && cam && (
          <div
            style={{
              position: 'absolute',
              left: toStage(dropRect.x, dropRect.y).x,
              top: toStage(dropRect.x, dropRect.y).y,
              width: dropRect.w * cam.scale,
              height: dropRect.h * cam.scale,
              boxSizing: 'border-box',
              border: `2px solid ${sheetColors.accent}`,
              background: 'rgba(182, 212, 0, 0.12)',
            }}
          />
        )}
        {props.editing && editRect && cam && (
          <CellEditor
            key={`${props.editing.row}:${props.editing.kind}`}
            edit={props.editing}
            left={toStage(editRect.x, editRect.y).x}
            top={toStage(editRect.x, editRect.y).y}
            width={editRect.w * cam.scale}
            height={editRect.h * cam.scale}
            fontSize={Math.max(11, 8.5 * K * cam.scale)}
            padding={Math.max(2, 4 * K * cam.scale)}
            placeholder={
              props.editing.kind === 'dur' ? durationExample(mode) : t('sheet.stage.cellPlaceholder')
            }
            onChange={(v) => props.onEditChange?.(v)}
            onCommit={() => props.onEditCommit?.()}
            onCancel={() => props.onEditCancel?.()}
          />
        )}
        {textDraft && cam && (
          <textarea
            ref={textBoxRef}
            rows={1}
            value={textDraft.value}
            placeholder={t('sheet.stage.textPlaceholder')}
            onChange={(e) => setTextDraft({ ...textDraft, value: e.target.value })}
            onKeyDown={(e) => {
              e.stopPropagation();
              if (e.key === 'Escape') {
                e.preventDefault();
                setTextDraft(null);
              } else if (e.key === 'Enter' && !e.shiftKey) {
                e.preventDefault();
                stampText();
              }
            }}
            style={{
              position: 'absolute',
              left: toStage(textDraft.x, textDraft.y).x,
              top: toStage(textDraft.x, textDraft.y).y,
              minWidth: `${oneLineWidthEm(t('sheet.stage.textPlaceholder'))}em`,
              fontSize: Math.max(11, engine.textSize * cam.scale),
              fontFamily: textFontStack,
              lineHeight: 1.3,
              color: engine.penColor,
              background: '#ffffffd9',
              border: `1px dashed ${sheetColors.accent}`,
              outline: 'none',
              resize: 'none',
              pointerEvents: 'auto',
              padding: 0,
            }}
          />
        )}
      </div>
      {size.w > 0 && (
        <StageFooter
          link={link}
          pageW={pagePx.w}
          pageH={pagePx.h}
          stageW={size.w}
          stageH={size.h}
          setZoomPercent={handle.setZoomPercent}
        />
      )}
    </div>
  );
}

/** The width in em a line of text needs: East Asian wide characters take 1 em, others about 0.6, plus the box's edges. */
export function oneLineWidthEm(text: string): number {
  let em = 1;
  for (const ch of text)
    em += /[\u1100-\u11ff\u2e80-\ua4cf\uac00-\ud7af\uf900-\ufaff\uff00-\uff60]/.test(ch) ? 1 : 0.6;
  return Math.ceil(em);
}

function CellEditor(props: {
  edit: StageCellEdit;
  left: number;
  top: number;
  width: number;
  height: number;
  fontSize: number;
  padding: number;
  placeholder: string;
  onChange: (v: string) => void;
  onCommit: () => void;
  onCancel: () => void;
}) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return (
    <textarea
      ref={ref}
      aria-label={props.edit.kind}
      value={props.edit.text}
      placeholder={props.placeholder}
      onChange={(e) => props.onChange(e.target.value)}
      onBlur={props.onCommit}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          props.onCancel();
        } else if (e.key === 'Enter' && !(e.shiftKey && isMultilineCell(props.edit.kind))) {
          e.preventDefault();
          props.onCommit();
        }
      }}
      style={{
        position: 'absolute',
        left: props.left,
        top: props.top,
        width: props.width,
        height: props.height,
        boxSizing: 'border-box',
        fontSize: props.fontSize,
        padding: props.padding,
        lineHeight: 1.35,
        border: `1.5px solid ${sheetColors.accent}`,
        background: '#fffffff0',
        color: '#1c1c1c',
        fontFamily: textFontStack,
        resize: 'none',
        outline: 'none',
        pointerEvents: 'auto',
      }}
    />
  );
}
