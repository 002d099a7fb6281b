// A cut's duration as text in the three display forms, the reader for what animators
// type (full-width signs, Japanese units), and how a typed cell text changes a cut.

import type { CellKind } from './geometry';
import { durationMode, type DurationMode } from './durationMode';
import { cutDuration, type Cut } from './records';

/** Cells the user types into. */
export function isEditableCell(kind: string): boolean {
  return kind === 'scene' || kind === 'action' || kind === 'dialogue' || kind === 'dur' || kind === 'notes';
}

/** Cells that take Shift+Enter as a line break. */
export function isMultilineCell(kind: string): boolean {
  return kind === 'action' || kind === 'dialogue' || kind === 'notes';
}

// Frames per second used to split a count into seconds and frames.
function wholeRate(fps: number): number {
  return Math.max(1, Math.round(fps));
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** A duration in seconds as the text of a display mode. */
export function formatDuration(seconds: number, fps: number, mode: DurationMode = durationMode()): string {
  const r = wholeRate(fps);
  const n = Math.max(0, Math.round(seconds * fps));
  if (mode === 'frames') return String(n);
  if (mode === 'secf') return `${Math.floor(n / r)}+${n % r}`;
  const f = n % r;
  const s = Math.floor(n / r);
  return [Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60, f].map(pad2).join(':');
}

/** The placeholder of an empty duration field in a display mode. */
export function durationExample(mode: DurationMode = durationMode()): string {
  return mode === 'frames' ? '84' : mode === 'secf' ? '3+12' : '00:00:03:12';
}

/** What a typed duration asks for: seconds, clearing, or nothing readable. */
export type ParsedDuration = number | 'empty' | 'unreadable';

/** Reads a typed duration; see the forms below. Digits are ASCII only. */
export function parseDuration(
  text: string,
  fps: number,
  mode: DurationMode = durationMode(),
): ParsedDuration {
  const s = text.trim().replace(/＋/g, '+').replace(/：/g, ':').replace(/；/g, ';').replace(/\s/g, '');
  if (s === '') return 'empty';
  const r = wholeRate(fps);

  let m = /^([0-9]+)\+([0-9]+)$/.exec(s);
  if (m) return (Number(m[1]) * r + Number(m[2])) / fps;

  m = /^([0-9]+)(?:f|F|k|K|コマ)$/.exec(s);
  if (m) return Number(m[1]) / fps;

  if (/^[0-9]+(?:[:;][0-9]+){1,3}$/.test(s)) {
    const groups = s.split(/[:;]/).map(Number).reverse();
    const [frames, secs, mins = 0, hours = 0] = groups;
    return (((hours * 60 + mins) * 60 + secs) * r + frames) / fps;
  }

  if (mode !== 'secf' && /^[0-9]+$/.test(s)) return Number(s) / fps;

  m = /^([0-9]+(?:\.[0-9]+)?)(?:s|S|秒)?$/.exec(s);
  if (m) return Number(m[1]);

  return 'unreadable';
}

type TextField = 'scene' | 'action' | 'dialogue' | 'notes' | 'cutNo' | 'picture';

/** The cut after a typed cell text; null when the text is an unreadable duration. */
export function applyCellEdit(
  cut: Cut,
  kind: CellKind,
  text: string,
  fps: number,
  mode: DurationMode = durationMode(),
): Cut | null {
  if (kind === 'dur') {
    const parsed = parseDuration(text, fps, mode);
    if (parsed === 'unreadable') return null;
    const next: Cut = { ...cut };
    if (parsed === 'empty') {
      delete next.durationSec;
      return next;
    }
    if (cut.start !== undefined && cut.end !== undefined) {
      next.end = cut.start + Math.max(1, Math.round(parsed * fps)) - 1;
    } else {
      next.durationSec = parsed;
    }
    return next;
  }
  const next = { ...cut } as Cut & Partial<Record<TextField, string>>;
  const value = text.replace(/\s+$/u, '');
  if (value === '') delete next[kind];
  else next[kind] = value;
  return next;
}

/** The text a cell shows and the cell editor starts with. */
export function cellText(
  cut: Cut | null,
  kind: CellKind,
  fps: number,
  mode: DurationMode = durationMode(),
): string {
  if (!cut) return '';
  if (kind === 'dur') {
    const d = cutDuration(cut, fps);
    return d ? formatDuration(d.seconds, fps, mode) : '';
  }
  const value = (cut as Cut & Partial<Record<TextField, string>>)[kind];
  return typeof value === 'string' ? value : '';
}
