// The timeline's geometry as plain functions: cut blocks laid end to end, the span and the
// scale of the time axis, ruler steps, pointer times, snapping, the monitor's height and the
// view settings kept in local storage.

import type { Marker, VideoCut } from '../model/timelineRecords';
import { videoCutDuration } from './videoCut';

/** Pixels per second at zoom 1. */
export const timelinePxPerSec = 80;
export const rulerHeight = 22;
export const markerLaneHeight = 18;
export const cutLaneHeight = 76;
export const audioLaneHeight = 60;
export const laneHeaderWidth = 128;
/** The widest time axis in px that zooming may produce. */
export const maxContentWidth = 30000;
/** Length given to a cut that has no duration. */
export const untimedCutSec = 2;
export const resizeHandleWidth = 8;
/** Monitor height as a share of the view's height. */
export const defaultMonitorRatio = 0.72;
/** The shortest span the timeline shows and plays. */
export const minSpanSec = 10;
/** Distance in px within which snapping and the blade catch a time. */
export const snapPx = 12;
export const bladeSnapPx = 8;

/** One cut laid on the time axis. */
export interface CutBlock<C = VideoCut> {
  cut: C;
  start: number;
  length: number;
}

/** The cuts end to end from 0 in list order, and their total length. */
export function cutBlocks<C extends Pick<VideoCut, 'start' | 'end' | 'durationSec'> = VideoCut>(
  cuts: readonly C[],
  fps: number,
): { blocks: CutBlock<C>[]; total: number } {
  const blocks: CutBlock<C>[] = [];
  let at = 0;
  for (const cut of cuts) {
    const length = videoCutDuration(cut, fps)?.seconds ?? untimedCutSec;
    blocks.push({ cut, start: at, length });
    at += length;
  }
  return { blocks, total: at };
}

/** The length the axis shows: the sound, the cuts, and at least 10 s. */
export function timelineSpan(audioSec: number, cutsTotal: number): number {
  return Math.max(audioSec, cutsTotal, minSpanSec);
}

/** Pixels per second at a zoom factor; the axis stays within 30000 px unless the factor would drop below 0.1. */
export function timelineScale(zoom: number, span: number): number {
  return timelinePxPerSec * Math.min(zoom, Math.max(0.1, maxContentWidth / (span * timelinePxPerSec)));
}

/** The time axis width in px. */
export function axisWidth(span: number, scale: number): number {
  return Math.max(1, Math.round(span * scale));
}

const rulerSteps = [0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300];

/** Seconds between ruler ticks: the first step at least 64 px wide. */
export function rulerStep(scale: number): number {
  return rulerSteps.find((step) => step * scale >= 64) ?? 300;
}

/** A pointer offset from the lane's left edge as a time within the span. */
export function pointerTime(offsetPx: number, scale: number, span: number): number {
  return Math.min(span, Math.max(0, offsetPx / scale));
}

/** The block that holds the time (start included, end excluded), else the last, else none. */
export function blockAtTime(blocks: readonly CutBlock[], sec: number): CutBlock | null {
  return blocks.find((b) => b.start <= sec && sec < b.start + b.length) ?? blocks[blocks.length - 1] ?? null;
}

/** The time moved to the nearest cut edge or marker closer than 12 px; earlier candidates win ties. */
export function snapTime(
  sec: number,
  blocks: readonly CutBlock[],
  markers: readonly Marker[],
  scale: number,
): number {
  const candidates: number[] = [];
  for (const b of blocks) candidates.push(b.start, b.start + b.length);
  for (const m of markers) candidates.push(m.timeSec);
  let best = sec;
  let bestDistance = snapPx / scale;
  for (const c of candidates) {
    const d = Math.abs(c - sec);
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

/** The monitor area's height for a view of height `viewHeight` (unknown: null). */
export function monitorHeight(viewHeight: number | null, ratio: number): number {
  if (viewHeight === null) return 210;
  return Math.round(Math.max(120, Math.min(viewHeight * ratio, viewHeight - 240)));
}

/** A height dragged to, limited like the monitor's own height. */
export function clampMonitorHeight(height: number, viewHeight: number): number {
  return Math.max(120, Math.min(height, viewHeight - 240));
}

/** Local storage key of the snapping switch. */
export const snapStorageKey = 'tessaplan.timelineSnap';
/** Local storage key of the monitor ratio. */
export const monitorRatioKey = 'tessaplan.timeline.monitorRatio';

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

function read(storage: () => StorageLike, key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

/** Writes a view setting; a failing write is ignored (the setting only lasts this opening). */
export function storeSetting(storage: () => StorageLike, key: string, value: string): void {
  try {
    storage().setItem(key, value);
  } catch {
    // Storage full or unavailable.
  }
}

/** Snapping is on unless "0" is stored. */
export function readSnap(storage: () => StorageLike = () => localStorage): boolean {
  return read(storage, snapStorageKey) !== '0';
}

/** The stored monitor ratio when it lies strictly between 0.1 and 0.95, else 0.72. */
export function readMonitorRatio(storage: () => StorageLike = () => localStorage): number {
  const text = read(storage, monitorRatioKey);
  const ratio = text === null || text.trim() === '' ? Number.NaN : Number(text);
  return ratio > 0.1 && ratio < 0.95 ? ratio : defaultMonitorRatio;
}

/** The zoom factor after a step: in × 1.5, out ÷ 1.5, never below 0.1. */
export function stepZoom(zoom: number, factor: number): number {
  return Math.max(0.1, zoom * factor);
}

/** The scroll position that keeps the playhead in view while playing, or null to leave it. */
export function followScroll(playheadX: number, scrollLeft: number, viewWidth: number): number | null {
  if (playheadX >= scrollLeft + 40 && playheadX <= scrollLeft + viewWidth - 40) return null;
  return Math.max(0, playheadX - viewWidth / 2);
}

/** The monitor's zoom after a wheel step, within 0.2 .. 8. */
export function monitorZoomStep(zoom: number, direction: 1 | -1): number {
  return Math.min(8, Math.max(0.2, direction > 0 ? zoom * 1.1 : zoom / 1.1));
}
