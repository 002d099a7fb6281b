// The shot list's pure rules: frame-number fields, the order of START and END, the total
// duration and the thumbnail's size.

import type { DurationMode } from '../model/durationMode';
import { jp5Geometry, toPixelRect } from '../model/geometry';
import { cutDuration, type AspectRatio, type Cut, type CutStatus } from '../model/records';

/** The statuses in list order. */
export const cutStatuses: readonly CutStatus[] = ['TODO', 'WIP', 'OK'];

/** Width of a cut's thumbnail in px. */
export const thumbWidth = 112;

/** Vertical travel in px after which a press on the grip becomes a row drag. */
export const rowDragThreshold = 5;

/** A frame-number field's text: undefined when blank, else max(0, floor(n)), unreadable as 0. */
export function parseFrameNumber(text: string): number | undefined {
  if (text.trim() === '') return undefined;
  const n = Number(text.trim());
  if (!Number.isFinite(n)) return 0;
  return Math.max(0, Math.floor(n));
}

/**
 * Whether a typed START or END keeps the cut's frames in order. A cut whose END lies before
 * its START would have a negative length: the timeline cannot place it and saving drops it.
 */
export function frameOrderOk(cut: Pick<Cut, 'start' | 'end'>, field: 'start' | 'end', text: string): boolean {
  const value = parseFrameNumber(text);
  if (value === undefined) return true;
  const start = field === 'start' ? value : cut.start;
  const end = field === 'end' ? value : cut.end;
  return start === undefined || end === undefined || end >= start;
}

/** The mode totals and computed durations are shown in: the display mode, frames shown as time code. */
export function summaryMode(mode: DurationMode): DurationMode {
  return mode === 'frames' ? 'tc' : mode;
}

/** The sum of every cut's frames; cuts without a duration add nothing. */
export function totalFrames(cuts: readonly Cut[], fps: number): number {
  return cuts.reduce((sum, cut) => sum + (cutDuration(cut, fps)?.frames ?? 0), 0);
}

/** The thumbnail's size: 112 px wide, shaped like the picture cell in page pixels. */
export function thumbSize(aspectRatio: AspectRatio, resolutionK: number): { w: number; h: number } {
  const cell = pictureCellPx(aspectRatio, resolutionK);
  return { w: thumbWidth, h: Math.round((thumbWidth * cell.h) / cell.w) };
}

/** The picture cell of a row in page pixels. */
export function pictureCellPx(aspectRatio: AspectRatio, resolutionK: number, row = 0) {
  return toPixelRect(jp5Geometry(aspectRatio).cell(row, 'picture'), resolutionK);
}

/** The row index whose vertical extent holds y, given the rows' tops and bottoms; null outside. */
export function rowAtY(rows: readonly { top: number; bottom: number }[], y: number): number | null {
  const i = rows.findIndex((r) => y >= r.top && y < r.bottom);
  return i < 0 ? null : i;
}
