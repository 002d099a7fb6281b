// The lanes of the time area: the ruler with the In/Out bar, markers, cut blocks, and one
// waveform per sound track. Canvases cover only the visible part of the axis, since a canvas
// wider than the web view's limit turns blank on long timelines.

import {
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type PointerEvent,
  type ReactNode,
} from 'react';
import { useT } from '../i18n/useT';
import { Icon } from '../style/Icon';
import type { DecodedSound } from './audioEngine';
import {
  blockIndexAtX,
  bladeTime,
  dragInOut,
  dragStarted,
  inOutExtent,
  moveTarget,
  statusColor,
} from './laneEdits';
import type { InOut, Marker, TimeDisplayMode } from '../model/timelineRecords';
import { formatTimecode } from './timeFormat';
import { audioLaneHeight, pointerTime, rulerHeight, rulerStep, type CutBlock } from './timelineLayout';
import type { TimelineStore } from './timelineStore';
import { videoCutLabel, videoCutLayers } from './videoCut';
import { waveformColumns } from './waveform';

/** The visible part of the time axis in px. */
export interface AxisWindow {
  left: number;
  width: number;
}

/** The visible window as a small store: a scroll redraws the canvases that read it, not the lanes. */
export interface AxisViewport {
  get(): AxisWindow;
  set(window: AxisWindow): void;
  subscribe(listener: () => void): () => void;
}

/** A viewport store starting at `initial`. */
export function createAxisViewport(initial: AxisWindow): AxisViewport {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(next) {
      if (next.left === current.left && next.width === current.width) return;
      current = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** What every lane knows of the axis. */
export interface AxisProps {
  scale: number;
  span: number;
  axis: number;
  viewport: AxisViewport;
}

/** The pointer's time over an element whose left edge is the axis origin. */
function timeAt(e: { clientX: number; currentTarget: Element }, axis: AxisProps): number {
  return pointerTime(e.clientX - e.currentTarget.getBoundingClientRect().left, axis.scale, axis.span);
}

/** A canvas over the visible window of the axis, sized in device pixels and drawn in CSS px from the axis origin. */
function useWindowCanvas(
  viewport: AxisViewport,
  height: number,
  draw: (ctx: CanvasRenderingContext2D, from: number, to: number) => void,
  deps: readonly unknown[],
) {
  const window = useSyncExternalStore(viewport.subscribe, viewport.get);
  const ref = useRef<HTMLCanvasElement>(null);
  // Drawn in the same commit that moves the canvas, so a scroll never shows a stale window.
  useLayoutEffect(() => {
    const canvas = ref.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx) return;
    const ratio = globalThis.devicePixelRatio || 1;
    const w = Math.max(1, Math.ceil(window.width));
    if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(height * ratio);
    }
    ctx.setTransform(ratio, 0, 0, ratio, -window.left * ratio, 0);
    ctx.clearRect(window.left, 0, w, height);
    draw(ctx, window.left, window.left + w);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [window.left, window.width, height, ...deps]);
  return (
    <canvas
      ref={ref}
      className="tl-window-canvas"
      style={{ left: window.left, width: Math.max(1, Math.ceil(window.width)), height }}
    />
  );
}

/** Properties of `Ruler`. */
export interface RulerProps extends AxisProps {
  fps: number;
  mode: TimeDisplayMode;
  /** Scrubbing: a time for each press and move, and the end. */
  onScrub(sec: number, shift: boolean, phase: 'start' | 'move'): void;
  children?: ReactNode;
}

/** The ruler: ticks and time labels, scrubbed by pressing and dragging. */
export function Ruler({ fps, mode, onScrub, children, ...axis }: RulerProps) {
  const { scale, span } = axis;
  const canvas = useWindowCanvas(
    axis.viewport,
    rulerHeight,
    (ctx, from, to) => {
      const step = rulerStep(scale);
      ctx.strokeStyle = '#424242';
      ctx.fillStyle = '#b4b4b4';
      ctx.font = '10px monospace';
      ctx.textBaseline = 'middle';
      ctx.beginPath();
      // Labels reach about 80 px to the right of their tick.
      const first = Math.max(0, Math.floor((from - 80) / scale / step));
      for (let i = first; i * step <= span + 1e-9; i += 1) {
        const t = i * step;
        const x = Math.round(t * scale) + 0.5;
        if (x > to) break;
        ctx.moveTo(x, 14);
        ctx.lineTo(x, 22);
        ctx.fillText(formatTimecode(t, fps, mode), x + 3, 11);
      }
      ctx.stroke();
    },
    [scale, span, fps, mode],
  );
  const scrubbing = useRef(false);
  return (
    <div
      className="tl-ruler"
      style={{ height: rulerHeight }}
      data-role="ruler"
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.currentTarget.setPointerCapture?.(e.pointerId);
        scrubbing.current = true;
        onScrub(timeAt(e, axis), e.shiftKey, 'start');
      }}
      onPointerMove={(e) => {
        if (scrubbing.current) onScrub(timeAt(e, axis), e.shiftKey, 'move');
      }}
      onPointerUp={() => (scrubbing.current = false)}
      onPointerCancel={() => (scrubbing.current = false)}
    >
      {canvas}
      {children}
    </div>
  );
}

/** Properties of `InOutBar`. */
export interface InOutBarProps extends AxisProps {
  inOut: InOut | undefined;
  total: number;
  fps: number;
  /** Snaps a dragged time when Shift is held and snapping is on. */
  snap(sec: number, shift: boolean): number;
  setInOut(range: InOut | null): void;
}

/** The In/Out range on the ruler, with a handle at each end. */
export function InOutBar({ inOut, total, fps, snap, setInOut, ...axis }: InOutBarProps) {
  const t = useT();
  const drag = useRef<'in' | 'out' | null>(null);
  const extent = inOutExtent(inOut, total);
  if (!extent) return null;
  const left = extent.start * axis.scale;
  const width = Math.max(2, (extent.end - extent.start) * axis.scale);
  const handle = (which: 'in' | 'out') => ({
    onPointerDown(e: PointerEvent<HTMLDivElement>) {
      e.stopPropagation();
      e.currentTarget.setPointerCapture?.(e.pointerId);
      drag.current = which;
    },
    onPointerMove(e: PointerEvent<HTMLDivElement>) {
      if (drag.current !== which) return;
      const ruler = e.currentTarget.closest('.tl-ruler');
      if (!ruler) return;
      const sec = pointerTime(e.clientX - ruler.getBoundingClientRect().left, axis.scale, axis.span);
      setInOut(dragInOut(which, snap(sec, e.shiftKey), inOut, total, fps));
    },
    onPointerUp: () => (drag.current = null),
    onPointerCancel: () => (drag.current = null),
  });
  return (
    <div
      className="tl-inout"
      data-role="inout-bar"
      style={{ left, width }}
      title={t('sheet.tl.inOutTip', {
        in: formatTimecode(extent.start, fps, 'tc'),
        out: formatTimecode(extent.end, fps, 'tc'),
      })}
      onPointerDown={(e) => e.stopPropagation()}
      onDoubleClick={() => setInOut(null)}
    >
      <div className="tl-inout-handle tl-inout-in" data-role="in-handle" {...handle('in')} />
      <div className="tl-inout-handle tl-inout-out" data-role="out-handle" {...handle('out')} />
    </div>
  );
}

/** Properties of `MarkerLane`. */
export interface MarkerLaneProps extends AxisProps {
  markers: readonly Marker[];
  store: Pick<TimelineStore, 'addMarker' | 'updateMarker' | 'removeMarker'>;
  /** The platform's text prompt; null when cancelled. */
  prompt(message: string, initial: string): string | null;
}

/** Markers: press to add, drag to move, double- or right-click to name, × to remove. */
export function MarkerLane({ markers, store, prompt, ...axis }: MarkerLaneProps) {
  const t = useT();
  const drag = useRef<string | null>(null);
  const lane = useRef<HTMLDivElement>(null);
  const rename = (marker: Marker, key: string) => {
    const text = prompt(t(key), marker.label ?? '');
    if (text !== null) store.updateMarker(marker.id, { label: text === '' ? undefined : text });
  };
  const laneTime = (clientX: number) =>
    pointerTime(clientX - (lane.current?.getBoundingClientRect().left ?? 0), axis.scale, axis.span);
  return (
    <div
      ref={lane}
      className="tl-marker-lane"
      data-role="marker-lane"
      title={t('sheet.tl.markerLaneTip')}
      onPointerDown={(e) => {
        if (e.button !== 0 || e.target !== e.currentTarget) return;
        store.addMarker(timeAt(e, axis));
      }}
    >
      {markers.map((marker) => (
        <div
          key={marker.id}
          className="tl-marker"
          data-role="marker"
          style={{ left: marker.timeSec * axis.scale }}
          title={marker.label ?? t('sheet.tl.marker')}
          onPointerDown={(e) => {
            if (e.button !== 0) return;
            e.currentTarget.setPointerCapture?.(e.pointerId);
            drag.current = marker.id;
          }}
          onPointerMove={(e) => {
            if (drag.current === marker.id) store.updateMarker(marker.id, { timeSec: laneTime(e.clientX) });
          }}
          onPointerUp={() => (drag.current = null)}
          onPointerCancel={() => (drag.current = null)}
          onDoubleClick={() => rename(marker, 'sheet.tl.markerLabel')}
          onContextMenu={(e) => {
            e.preventDefault();
            rename(marker, 'sheet.tl.markerNote');
          }}
        >
          <span className="tl-marker-flag" />
          {marker.label && <span className="tl-marker-label">{marker.label}</span>}
          <button
            type="button"
            className="tl-marker-remove"
            aria-label={t('sheet.tl.removeMarker')}
            title={t('sheet.tl.removeMarker')}
            onPointerDown={(e) => {
              e.stopPropagation();
              store.removeMarker(marker.id);
            }}
          >
            <Icon name="close" />
          </button>
        </div>
      ))}
    </div>
  );
}

/** Properties of `CutLane`. */
export interface CutLaneProps extends AxisProps {
  blocks: readonly CutBlock[];
  currentCutId: string;
  tool: 'select' | 'blade';
  playhead(): number;
  store: Pick<TimelineStore, 'selectCut' | 'moveCut' | 'setCutDurationSec' | 'splitCutAt'>;
  seek(sec: number): void;
  onCutDoubleClick?(cutId: string): void;
}

type CutGesture =
  | { kind: 'move'; index: number; pressX: number; started: boolean; pointerId: number }
  | { kind: 'resize'; cutId: string; start: number };

/** The cut blocks: select, move to another slot, resize, split with the blade. */
export function CutLane({
  blocks,
  currentCutId,
  tool,
  playhead,
  store,
  seek,
  onCutDoubleClick,
  ...axis
}: CutLaneProps) {
  const t = useT();
  const gesture = useRef<CutGesture | null>(null);
  const [dragging, setDragging] = useState<number | null>(null);
  const [target, setTarget] = useState<number | null>(null);
  const lane = useRef<HTMLDivElement>(null);
  const laneX = (clientX: number) => clientX - (lane.current?.getBoundingClientRect().left ?? 0);

  // The target as of the last move: a release can come before React has drawn that move.
  const targetNow = useRef<number | null>(null);
  const end = () => {
    const g = gesture.current;
    const to = targetNow.current;
    gesture.current = null;
    targetNow.current = null;
    if (g?.kind === 'move' && g.started && to !== null && to !== g.index) store.moveCut(g.index, to);
    setDragging(null);
    setTarget(null);
  };

  return (
    <div
      ref={lane}
      className={`tl-cut-lane${tool === 'blade' ? ' tl-blade' : ''}`}
      data-role="cut-lane"
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        const x = laneX(e.clientX);
        const index = blockIndexAtX(blocks, x, axis.scale);
        const sec = pointerTime(x, axis.scale, axis.span);
        if (tool === 'blade') {
          if (index === null) return;
          const block = blocks[index];
          store.splitCutAt(block.cut.id, bladeTime(sec, playhead(), axis.scale) - block.start);
          return;
        }
        if (index === null) {
          seek(sec);
          return;
        }
        const block = blocks[index];
        e.currentTarget.setPointerCapture?.(e.pointerId);
        const onHandle = (e.target as Element).closest?.('.tl-resize-handle') !== null;
        if (onHandle) {
          gesture.current = { kind: 'resize', cutId: block.cut.id, start: block.start };
          return;
        }
        store.selectCut(block.cut.id);
        gesture.current = { kind: 'move', index, pressX: e.clientX, started: false, pointerId: e.pointerId };
      }}
      onPointerMove={(e) => {
        const g = gesture.current;
        if (!g) return;
        const x = laneX(e.clientX);
        if (g.kind === 'resize') {
          store.setCutDurationSec(g.cutId, pointerTime(x, axis.scale, axis.span) - g.start);
          return;
        }
        if (!g.started) {
          if (!dragStarted(g.pressX, e.clientX)) return;
          g.started = true;
          setDragging(g.index);
        }
        targetNow.current = moveTarget(blocks, x, axis.scale, g.index);
        setTarget(targetNow.current);
      }}
      onPointerUp={end}
      onPointerCancel={end}
      onLostPointerCapture={end}
    >
      {blocks.map((block, i) => {
        const cut = block.cut;
        const label = videoCutLabel(cut.cutNo).slice(3);
        const classes = ['tl-cut'];
        if (cut.id === currentCutId) classes.push('tl-cut-current');
        if (i === target) classes.push('tl-cut-target');
        return (
          <div
            key={cut.id}
            className={classes.join(' ')}
            data-role="cut-block"
            data-cut-id={cut.id}
            title={t('sheet.tl.cutNo', { no: label })}
            style={{
              left: block.start * axis.scale,
              width: Math.max(2, block.length * axis.scale),
              borderTopColor: statusColor(cut.status),
              opacity: i === dragging ? 0.4 : undefined,
            }}
            onDoubleClick={() => onCutDoubleClick?.(cut.id)}
          >
            {videoCutLayers(cut)
              .filter((layer) => layer.visible && layer.data)
              .map((layer) => (
                <img
                  key={layer.id}
                  className="tl-cut-picture"
                  src={layer.data}
                  alt=""
                  style={{ opacity: layer.opacity / 100 }}
                />
              ))}
            <span className="tl-cut-no">{label}</span>
            {tool === 'select' && <div className="tl-resize-handle" data-role="resize-handle" />}
          </div>
        );
      })}
    </div>
  );
}

/** Properties of `WaveformLane`. */
export interface WaveformLaneProps extends AxisProps {
  buffer: DecodedSound | null;
  durationSec: number;
  muted: boolean;
  version: number;
  seek(sec: number): void;
}

// Column extremes are drawn into this buffer, reused across draws.
let columnScratch = new Float32Array(0);

/** One track's waveform over the visible window. */
export function WaveformLane({ buffer, durationSec, muted, version, seek, ...axis }: WaveformLaneProps) {
  const h = audioLaneHeight;
  const canvas = useWindowCanvas(
    axis.viewport,
    h,
    (ctx, from, to) => {
      if (!buffer || buffer.length === 0) return;
      const samples = buffer.getChannelData(0);
      const columns = Math.round(durationSec * axis.scale);
      const first = Math.max(0, Math.floor(from));
      const last = Math.min(columns, Math.ceil(to));
      if (last <= first) return;
      if (columnScratch.length < (last - first) * 2) columnScratch = new Float32Array((last - first) * 2);
      const out = waveformColumns(samples, columns, first, last, columnScratch);
      const half = h / 2;
      ctx.beginPath();
      for (let c = first; c < last; c += 1) {
        const k = (c - first) * 2;
        ctx.moveTo(c + 0.5, half + out[k] * (half - 2));
        ctx.lineTo(c + 0.5, half + out[k + 1] * (half - 2));
      }
      ctx.strokeStyle = muted ? '#666666' : '#b6d400';
      ctx.lineWidth = 1;
      ctx.stroke();
    },
    [buffer, durationSec, axis.scale, axis.axis, muted, version],
  );
  return (
    <div
      className={`tl-audio-lane${muted ? ' tl-muted' : ''}`}
      data-role="audio-lane"
      style={{ height: h }}
      onPointerDown={(e) => e.button === 0 && seek(timeAt(e, axis))}
    >
      {canvas}
    </div>
  );
}
