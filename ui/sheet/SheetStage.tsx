// The sheet stage: the current page on a canvas with its camera, pointer, wheel and drop
// input, and the boxes for typing laid over it. The drawing is the stage renderer's, the
// camera and the frame loop the stage controller's; this component wires them to React.

import {
  useEffect,
  useImperativeHandle,
  useMemo,
  useReducer,
  useRef,
  useState,
  useSyncExternalStore,
  type Ref,
} from 'react';
import { useStoreValue } from '../editor/useStoreValue';
import { useT } from '../i18n/useT';
import { durationMode, subscribeDurationMode } from '../model/durationMode';
import { durationExample } from '../model/durations';
import { hitTestCell, jp5Geometry, toPixelRect } from '../model/geometry';
import type { PageRasterStore } from '../model/rasterStore';
import type { Page, Project } from '../model/records';
import type { Tool } from './brushes';
import { screenToPage } from './camera';
import { stageCursor } from './cursor';
import type { DrawingEngine } from './drawingEngine';
import { sheetColors } from './sheetPaint';
import { StageFooter } from './StageFooter';
import { sameItems, sheetLook, type StageCellEdit } from './stage/renderStage';
import { StageController } from './stage/stageController';
import { CellEditor, TextBox } from './stage/StageEditors';
import { StagePointer, type StagePointerInputs } from './stage/stagePointer';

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

// What the controller and the pointer read at each frame and event: the props and the
// stage's own boxes as of the last render.
interface StageView extends StagePointerInputs {
  textDraft: TextDraft | null;
  dropRow: number | null;
}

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
  const tools = useStoreValue(engine.tools, (s) => s);
  const K = project.resolutionK;
  const geometry = useMemo(() => jp5Geometry(project.aspectRatio), [project.aspectRatio]);

  const stageRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [size, setSize] = useState({ w: 0, h: 0 });
  const [, cameraShown] = useReducer((n: number) => n + 1, 0);
  const [textDraft, setTextDraft] = useState<TextDraft | null>(null);
  const [dropRow, setDropRow] = useState<number | null>(null);

  const view = useRef<StageView>(null!);
  const stampText = () => {
    const d = view.current.textDraft;
    setTextDraft(null);
    view.current.textDraft = null;
    view.current.textOpen = false;
    if (d && d.value.trim() !== '') view.current.engine.commitText(d.x, d.y, d.value);
  };
  view.current = {
    ...props,
    geometry,
    t,
    mode,
    textDraft,
    dropRow,
    textOpen: textDraft !== null,
    openText: (x, y) => setTextDraft({ x, y, value: '' }),
    stampText,
  };

  const [controller] = useState(
    () =>
      new StageController(
        () => view.current,
        // Boxes over the sheet follow the camera; otherwise only a turn changes what React draws.
        (prev, cam) => {
          const v = view.current;
          if (v.editing || v.textDraft || v.dropRow !== null || !prev || prev.rot !== cam.rot) cameraShown();
        },
      ),
  );
  const [pointer] = useState(
    () =>
      new StagePointer(
        controller,
        () => view.current,
        () => canvasRef.current,
      ),
  );

  useImperativeHandle(props.ref, () => ({
    zoomBy: (factor) => controller.zoomBy(factor),
    fit: () => controller.fit(),
    setRotation: (degrees) => controller.setRotation(degrees),
    scheduleRender: () => controller.scheduleRender(),
    setZoomPercent: (p) => controller.setZoomPercent(p),
    sampleColor: (x, y) => controller.sampleColor(x, y),
  }));

  // Sizing: the canvas follows the stage at device resolution; a size change draws at once.
  useEffect(() => {
    const el = stageRef.current;
    const canvas = canvasRef.current;
    if (!el || !canvas) return;
    controller.attach(el, canvas);
    const observer = new ResizeObserver(() => {
      setSize({ w: el.clientWidth, h: el.clientHeight });
      controller.resize();
    });
    observer.observe(el);
    // The wheel zooms about the pointer; the page must not scroll.
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      pointer.wheel(e);
    };
    canvas.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      observer.disconnect();
      canvas.removeEventListener('wheel', onWheel);
      controller.dispose();
    };
  }, [controller, pointer]);

  useEffect(() => controller.follow(engine, store), [controller, engine, store]);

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
        () => live && controller.scheduleRender(),
        () => undefined,
      );
    return () => {
      live = false;
    };
  }, [controller]);

  // The same list as long as what the stage draws of the project is the same.
  const look = useRef<unknown[]>([]);
  const nextLook = sheetLook(project, page);
  if (!sameItems(nextLook, look.current)) look.current = nextLook;
  const projectLook = look.current;

  useEffect(() => {
    if (!controller.cam) controller.fit();
    controller.scheduleRender();
  }, [
    controller,
    page,
    projectLook,
    geometry,
    props.selectedRow,
    props.editing,
    props.pageReadyTick,
    t,
    mode,
  ]);

  const cam = controller.cam;
  const toStage = (x: number, y: number) =>
    cam ? { left: (x - cam.x) * cam.scale, top: (y - cam.y) * cam.scale } : { left: 0, top: 0 };
  const editRect =
    props.editing && cam ? toPixelRect(geometry.cell(props.editing.row, props.editing.kind), K) : null;
  const dropRect = dropRow !== null && cam ? toPixelRect(geometry.cell(dropRow, 'picture'), K) : null;

  const rowAtClient = (clientX: number, clientY: number): number | null => {
    const c = canvasRef.current;
    if (!c || !cam) return null;
    const r = c.getBoundingClientRect();
    const pt = screenToPage(cam, clientX - r.left, clientY - r.top);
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
        onPointerDown={(e) => pointer.down(e.nativeEvent)}
        onPointerMove={(e) => pointer.move(e.nativeEvent)}
        onPointerUp={(e) => pointer.end(e.nativeEvent, true)}
        onPointerLeave={(e) => pointer.end(e.nativeEvent, false)}
        onPointerCancel={(e) => pointer.end(e.nativeEvent, false)}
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
              ...toStage(dropRect.x, dropRect.y),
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
            {...toStage(editRect.x, editRect.y)}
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
          <TextBox
            {...toStage(textDraft.x, textDraft.y)}
            value={textDraft.value}
            placeholder={t('sheet.stage.textPlaceholder')}
            fontSize={Math.max(11, tools.textSize * cam.scale)}
            color={tools.penColor}
            onChange={(value) => setTextDraft({ ...textDraft, value })}
            onStamp={stampText}
            onCancel={() => setTextDraft(null)}
          />
        )}
      </div>
      {size.w > 0 && (
        <StageFooter
          link={controller.link}
          pageW={store.pagePx.w}
          pageH={store.pagePx.h}
          stageW={size.w}
          stageH={size.h}
          setZoomPercent={(p) => controller.setZoomPercent(p)}
        />
      )}
    </div>
  );
}
