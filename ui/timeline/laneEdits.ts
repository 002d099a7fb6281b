// What the lanes' gestures and keys compute: In/Out edits, the blade's cut time, move-drag
// targets, the gain field's text, and which dropped files are sound.

import { clampGainDb, type EngineAudioTrack } from './audioEngine';
import type { AudioTrack, InOut } from '../model/timelineRecords';
import { bladeSnapPx, type CutBlock } from './timelineLayout';

/** Top-border colour of a cut block by status. */
export const statusColors: Record<string, string> = { TODO: '#666666', WIP: '#fe4000', OK: '#b6d400' };

/** The colour of a status; unknown ones are grey. */
export function statusColor(status: string): string {
  return statusColors[status] ?? '#666666';
}

/** A time rounded to whole frames. */
export function toFrame(sec: number, fps: number): number {
  return Math.round(sec * fps) / fps;
}

/** Key B: In at the playhead; the present Out stays only when it lies after it. */
export function markIn(range: InOut | undefined, playhead: number, fps: number): InOut {
  const t = Math.max(0, toFrame(playhead, fps));
  const out = range?.outSec;
  return out !== undefined && out > t ? { inSec: t, outSec: out } : { inSec: t };
}

/** Key N: Out at the playhead; the present In stays only when it lies before it. Null at 0: an Out of 0 is no range. */
export function markOut(range: InOut | undefined, playhead: number, fps: number): InOut | null {
  const t = toFrame(playhead, fps);
  if (!(t > 0)) return null;
  const inSec = range?.inSec;
  return inSec !== undefined && inSec < t ? { inSec, outSec: t } : { outSec: t };
}

/** The bar's extent: In or 0 to Out or the cuts' total; null when there is no range or it is empty. */
export function inOutExtent(range: InOut | undefined, total: number): { start: number; end: number } | null {
  if (!range || (range.inSec === undefined && range.outSec === undefined)) return null;
  const start = range.inSec ?? 0;
  const end = range.outSec ?? total;
  return end > start ? { start, end } : null;
}

/** The range after dragging one handle to `sec` (already snapped); the ends stay a frame apart. */
export function dragInOut(
  which: 'in' | 'out',
  sec: number,
  range: InOut | undefined,
  total: number,
  fps: number,
): InOut {
  const t = toFrame(sec, fps);
  const start = range?.inSec ?? 0;
  const end = range?.outSec ?? total;
  if (which === 'in') {
    const inSec = Math.max(0, Math.min(t, end - 1 / fps));
    return range?.outSec !== undefined ? { inSec, outSec: range.outSec } : { inSec };
  }
  const outSec = Math.max(t, start + 1 / fps);
  return range?.inSec !== undefined ? { inSec: range.inSec, outSec } : { outSec };
}

/** Where the blade cuts: the playhead when the pointer is within 8 px of it, else the pointer. */
export function bladeTime(pointerSec: number, playhead: number, scale: number): number {
  return Math.abs(pointerSec - playhead) * scale <= bladeSnapPx ? playhead : pointerSec;
}

/** The block index whose screen extent holds x (left edge in, right edge out), or null. */
export function blockIndexAtX(blocks: readonly CutBlock[], x: number, scale: number): number | null {
  for (let i = 0; i < blocks.length; i += 1) {
    const left = blocks[i].start * scale;
    const width = Math.max(2, blocks[i].length * scale);
    if (x >= left && x < left + width) return i;
  }
  return null;
}

/** The drop target of a move-drag: another block under the pointer, else none. */
export function moveTarget(
  blocks: readonly CutBlock[],
  x: number,
  scale: number,
  pressed: number,
): number | null {
  const at = blockIndexAtX(blocks, x, scale);
  return at === null || at === pressed ? null : at;
}

/** Whether a move-drag has started: 5 px of horizontal movement from the press. */
export function dragStarted(pressX: number, x: number): boolean {
  return Math.abs(x - pressX) >= 5;
}

/** Extensions (lower case) of files taken as sound when their type says nothing. */
export const audioFileExtensions = [
  'wav',
  'wave',
  'mp3',
  'm4a',
  'aac',
  'ogg',
  'oga',
  'flac',
  'aif',
  'aiff',
  'opus',
  'webm',
];

/** Whether a dropped file is sound: by its type, else by its extension in any case. */
export function isAudioFile(file: { name: string; type: string }): boolean {
  if (file.type.startsWith('audio/')) return true;
  const dot = file.name.lastIndexOf('.');
  return dot >= 0 && audioFileExtensions.includes(file.name.slice(dot + 1).toLowerCase());
}

/** The project record of an engine track; the gain only when not 0. */
export function toAudioTrackRecord(
  track: Pick<EngineAudioTrack, 'id' | 'fileName' | 'durationSec' | 'muted' | 'gainDb'>,
): AudioTrack {
  const record: AudioTrack = {
    id: track.id,
    fileName: track.fileName,
    durationSec: track.durationSec,
    muted: track.muted,
  };
  if (track.gainDb !== 0) record.gainDb = track.gainDb;
  return record;
}

/** The gain as the field shows it: sign, two decimals, "dB" (+0.00dB, -3.50dB). */
export function formatGainDb(db: number): string {
  return `${db >= 0 ? '+' : '-'}${Math.abs(db).toFixed(2)}dB`;
}

/** The gain the user typed, clamped; null when the text holds no number. */
export function parseGainText(text: string): number | null {
  const kept = text.replace(/[^0-9.+-]/g, '');
  const match = /^[+-]?(?:\d+\.?\d*|\.\d+)/.exec(kept);
  if (!match) return null;
  const value = Number(match[0]);
  return Number.isFinite(value) ? clampGainDb(value) : null;
}
