// Times as the timeline shows and reads them: frame counts, seconds, or a time code of
// minutes, seconds and frames.

import type { TimeDisplayMode } from '../model/timelineRecords';

/** The time display modes in the order Ctrl+click steps through them. */
export const timeDisplayModes: readonly TimeDisplayMode[] = ['frame', 'tc', 'sec'];

/** The next time display mode: frame → tc → sec → frame. */
export function nextTimeDisplayMode(mode: TimeDisplayMode): TimeDisplayMode {
  return timeDisplayModes[(timeDisplayModes.indexOf(mode) + 1) % timeDisplayModes.length];
}

// Floating-point products such as 0.3 × 30 land a hair below the whole frame they mean.
export const frameEpsilon = 1e-6;

/** A time in seconds as text; the time code is m:ss:ff, the frame taken from the fraction. */
export function formatTimecode(seconds: number, fps: number, mode: TimeDisplayMode): string {
  const sec = Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  if (mode === 'frame') return String(Math.round(sec * fps));
  if (mode === 'sec') return sec.toFixed(2);
  let whole = Math.floor(sec);
  let frames = Math.floor((sec - whole) * fps + frameEpsilon);
  if (frames >= fps) {
    // Only a whole rate gets here: the fraction rounded up to the next full second.
    whole += 1;
    frames = 0;
  }
  const minutes = Math.floor(whole / 60);
  const secs = whole % 60;
  return `${minutes}:${String(secs).padStart(2, '0')}:${String(frames).padStart(2, '0')}`;
}

// Plain decimals with an optional sign, fraction and exponent; other notations are refused.
const numberPattern = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/;

function readNumber(text: string): number | null {
  const t = text.trim();
  return numberPattern.test(t) ? Number(t) : null;
}

/** Reads a typed time in seconds; null means no change. */
export function parseTimecode(text: string, fps: number, mode: TimeDisplayMode): number | null {
  const t = text.trim();
  if (t === '') return null;
  if (mode === 'frame' || mode === 'sec') {
    const n = readNumber(t);
    if (n === null) return null;
    return mode === 'frame' ? Math.max(0, n) / fps : Math.max(0, n);
  }
  const parts: number[] = [];
  for (const part of t.split(':')) {
    if (part.trim() === '') {
      parts.push(0);
      continue;
    }
    const n = readNumber(part);
    if (n === null) return null;
    parts.push(n);
  }
  let total: number;
  if (parts.length === 1) total = parts[0];
  else if (parts.length === 2) total = parts[0] * 60 + parts[1];
  else total = parts[0] * 60 + parts[1] + parts[2] / fps;
  return Math.max(0, total);
}

/** hh:mm:ss:ff; the frame is taken from the fraction of a second at the unrounded rate. */
export function hudTimecode(sec: number, fps: number): string {
  const s = Number.isFinite(sec) && sec > 0 ? sec : 0;
  let whole = Math.floor(s);
  // The same tolerance as the timeline's time codes: 49 / 24 s is a hair below 2 s + 1 frame.
  let frames = Math.floor((s - whole) * fps + frameEpsilon);
  if (frames >= fps) {
    whole += 1;
    frames = 0;
  }
  return [Math.floor(whole / 3600), Math.floor((whole % 3600) / 60), whole % 60, frames]
    .map((n) => String(n).padStart(2, '0'))
    .join(':');
}
