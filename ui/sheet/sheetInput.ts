// The pointer state machine of the sheet stage, as a reducer: each pointer event and the
// current gesture give the next gesture and a list of effects for the stage to carry out.
// At most one gesture runs at a time: pan, rotation drag, row drag, or stroke.

import { isEditableCell } from '../model/durations';
import { panBy, rotateAt, type Camera } from './camera';
import type { Tool } from './brushes';

/** A press that may turn out to be a tap on a text cell. */
export interface PendingTap {
  sx: number;
  sy: number;
  t: number;
  row: number;
  kind: string;
}

/** A row being dragged with the select tool. */
export interface RowDrag {
  from: number;
  to: number;
  swap: boolean;
  moved: boolean;
}

/** The gesture in progress. */
export type Gesture =
  | { kind: 'idle' }
  | { kind: 'pan'; sx: number; sy: number; cam: Camera }
  | { kind: 'rotate'; cx: number; cy: number; a0: number; r0: number; cam: Camera }
  | { kind: 'rowDrag'; drag: RowDrag }
  | { kind: 'stroke'; tap: PendingTap };

/** The gesture before any press. */
export const idleGesture: Gesture = { kind: 'idle' };

/** A tap is shorter than this, in ms. */
export const tapMaxMs = 400;
/** A tap moves less than this, in stage px. */
export const tapMaxTravel = 4;
/** Factor of one zoom-tool click. */
export const zoomToolFactor = 1.25;
/** Rotation steps with Shift. */
export const rotationSnap = Math.PI / 12;

/** A page point with its pressure, as the engine takes it. */
export interface InputPoint {
  x: number;
  y: number;
  pressure: number;
}

/** What the stage knows about one pointer event. */
export interface PointerInfo {
  /** Stage position (CSS px, unrotated screen). */
  sx: number;
  sy: number;
  /** 0 primary, 1 middle, 2 secondary. */
  button: number;
  shift: boolean;
  ctrl: boolean;
  alt: boolean;
  /** Time of the event, ms. */
  t: number;
  /** The page point under the pointer and its pressure (the engine's rule already applied). */
  point: InputPoint;
  /** The cell under the pointer. */
  cell: { row: number; kind: string } | null;
  /** The row the pointer is over for a row drag, already clamped to 0..4. */
  dragRow: number;
}

/** The stage's state that the reducer reads. */
export interface InputContext {
  tool: Tool;
  zoomDir: 'in' | 'out';
  cam: Camera | null;
  /** The stage's centre in stage px. */
  center: { x: number; y: number };
  stroking: boolean;
  hasFieldClick: boolean;
  editorOpen: boolean;
  textOpen: boolean;
}

/** One thing the stage does in answer to an event. */
export type InputEffect =
  | { kind: 'capture' }
  | { kind: 'endAutoFit' }
  | { kind: 'zoomAt'; factor: number; sx: number; sy: number }
  | { kind: 'setCamera'; cam: Camera }
  | { kind: 'rowPointer'; row: number }
  | { kind: 'commitEdit' }
  | { kind: 'stampText' }
  | { kind: 'openText'; x: number; y: number }
  | { kind: 'strokeStart'; point: InputPoint; shift: boolean }
  | { kind: 'strokeMove'; point: InputPoint; shift: boolean; ctrl: boolean }
  | { kind: 'strokeEnd' }
  | { kind: 'cancelStroke' }
  | { kind: 'fieldClick'; row: number; cellKind: string }
  | { kind: 'cycleDuration' }
  | { kind: 'rowDrop'; from: number; to: number; mode: 'swap' | 'insert' }
  | { kind: 'redraw' };

/** The next gesture and what to do. */
export interface InputResult {
  gesture: Gesture;
  effects: InputEffect[];
}

const tapTools: readonly Tool[] = ['brush', 'eraser', 'line', 'shape'];

/** A pointer press. */
export function pointerDown(g: Gesture, p: PointerInfo, ctx: InputContext): InputResult {
  if (!ctx.cam) return { gesture: g, effects: [] };
  if (p.button === 1) {
    return {
      gesture: { kind: 'pan', sx: p.sx, sy: p.sy, cam: ctx.cam },
      effects: [{ kind: 'capture' }, { kind: 'endAutoFit' }],
    };
  }
  if (p.button !== 0) return { gesture: g, effects: [] };
  if (ctx.tool === 'zoom') {
    const zoomIn = (ctx.zoomDir === 'in') !== p.alt;
    return {
      gesture: g,
      effects: [
        { kind: 'endAutoFit' },
        { kind: 'zoomAt', factor: zoomIn ? zoomToolFactor : 1 / zoomToolFactor, sx: p.sx, sy: p.sy },
      ],
    };
  }
  if (ctx.tool === 'rotate') {
    const a0 = Math.atan2(p.sy - ctx.center.y, p.sx - ctx.center.x);
    return {
      gesture: { kind: 'rotate', cx: ctx.center.x, cy: ctx.center.y, a0, r0: ctx.cam.rot ?? 0, cam: ctx.cam },
      effects: [{ kind: 'capture' }],
    };
  }
  const effects: InputEffect[] = [];
  if (p.cell) effects.push({ kind: 'rowPointer', row: p.cell.row });
  if (ctx.editorOpen) effects.push({ kind: 'commitEdit' });
  if (ctx.textOpen) {
    effects.push({ kind: 'stampText' });
    return { gesture: g, effects };
  }
  if (ctx.tool === 'select') {
    if (!p.cell) return { gesture: g, effects };
    effects.push({ kind: 'capture' }, { kind: 'redraw' });
    return {
      gesture: { kind: 'rowDrag', drag: { from: p.cell.row, to: p.cell.row, swap: p.alt, moved: false } },
      effects,
    };
  }
  if (ctx.tool === 'text') {
    effects.push({ kind: 'openText', x: p.point.x, y: p.point.y });
    return { gesture: g, effects };
  }
  const tap: PendingTap = {
    sx: p.sx,
    sy: p.sy,
    t: p.t,
    row: p.cell ? p.cell.row : -1,
    kind: p.cell ? p.cell.kind : '',
  };
  effects.push({ kind: 'capture' }, { kind: 'strokeStart', point: p.point, shift: p.shift });
  return { gesture: { kind: 'stroke', tap }, effects };
}

/** A pointer move. */
export function pointerMove(g: Gesture, p: PointerInfo, ctx: InputContext): InputResult {
  switch (g.kind) {
    case 'rotate': {
      let angle = g.r0 + Math.atan2(p.sy - g.cy, p.sx - g.cx) - g.a0;
      if (p.shift) angle = Math.round(angle / rotationSnap) * rotationSnap;
      const cam = ctx.cam ?? g.cam;
      return { gesture: g, effects: [{ kind: 'setCamera', cam: rotateAt(cam, angle, g.cx, g.cy) }] };
    }
    case 'pan':
      return { gesture: g, effects: [{ kind: 'setCamera', cam: panBy(g.cam, p.sx - g.sx, p.sy - g.sy) }] };
    case 'rowDrag': {
      const d = g.drag;
      if (p.dragRow === d.to && p.alt === d.swap && d.moved) return { gesture: g, effects: [] };
      return {
        gesture: { kind: 'rowDrag', drag: { from: d.from, to: p.dragRow, swap: p.alt, moved: true } },
        effects: [{ kind: 'redraw' }],
      };
    }
    default:
      if (!ctx.stroking) return { gesture: g, effects: [] };
      return { gesture: g, effects: [{ kind: 'strokeMove', point: p.point, shift: p.shift, ctrl: p.ctrl }] };
  }
}

/** A pointer release (`tapAllowed` false for a leave or a cancel, which never count as taps). */
export function pointerUp(g: Gesture, p: PointerInfo, ctx: InputContext, tapAllowed = true): InputResult {
  switch (g.kind) {
    case 'rotate':
    case 'pan':
      return { gesture: idleGesture, effects: [] };
    case 'rowDrag': {
      const effects: InputEffect[] = [{ kind: 'redraw' }];
      const d = g.drag;
      if (d.moved && d.to !== d.from)
        effects.push({ kind: 'rowDrop', from: d.from, to: d.to, mode: d.swap ? 'swap' : 'insert' });
      return { gesture: idleGesture, effects };
    }
    case 'stroke': {
      const tap = g.tap;
      const isTap =
        tapAllowed &&
        ctx.hasFieldClick &&
        ctx.stroking &&
        isEditableCell(tap.kind) &&
        tapTools.includes(ctx.tool) &&
        p.t - tap.t < tapMaxMs &&
        Math.hypot(p.sx - tap.sx, p.sy - tap.sy) < tapMaxTravel;
      if (isTap) {
        const open: InputEffect =
          tap.kind === 'dur' && p.ctrl
            ? { kind: 'cycleDuration' }
            : { kind: 'fieldClick', row: tap.row, cellKind: tap.kind };
        return { gesture: idleGesture, effects: [{ kind: 'cancelStroke' }, open] };
      }
      return { gesture: idleGesture, effects: ctx.stroking ? [{ kind: 'strokeEnd' }] : [] };
    }
    default:
      return { gesture: g, effects: ctx.stroking ? [{ kind: 'strokeEnd' }] : [] };
  }
}

/** The row under a page y for a row drag, clamped to the sheet's rows. */
export function dragRowAt(
  pageY: number,
  resolutionK: number,
  rowsTop: number,
  rowH: number,
  rows = 5,
): number {
  const row = Math.floor((pageY / resolutionK - rowsTop) / rowH);
  return Math.min(rows - 1, Math.max(0, row));
}
