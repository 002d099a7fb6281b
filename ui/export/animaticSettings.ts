// The settings of an animatic export: what the dialog remembers between exports, how its
// fields become a valid `AnimaticSettings` record, and the output path and names they give.

import type { InOut } from '../model/timelineRecords';
import { evenFrameSize, type PixelSize } from './animaticTiming';
import { defaultBitrateMbps } from './mp4Plan';

/** "mp4", or "png" for a PNG sequence. */
export type AnimaticFormat = 'mp4' | 'png';

/** The settings of one export; made only when every field is valid. */
export interface AnimaticSettings {
  format: AnimaticFormat;
  /** The destination folder, trimmed. */
  dir: string;
  /** The MP4 file name without ".mp4", or the PNG folder's name. */
  fileName: string;
  /** The even output width, 320 to 7680. */
  width: number;
  fps: number;
  bitrateMbps: number;
  hud: boolean;
  /** Include the sound mix: MP4 only, box ticked and at least one unmuted track. */
  audio: boolean;
  /** Present only when the source In/Out range was chosen. */
  range?: InOut;
}

/** What local storage keeps of the last export. */
export interface StoredAnimaticSettings {
  format?: AnimaticFormat;
  dir?: string;
  /** 0: the natural width. */
  width?: number;
  /** 0: the project's frame rate. */
  fps?: number;
  bitrateMbps?: number;
  hud?: boolean;
  /** The state of the sound box. */
  audio?: boolean;
}

export const animaticStorageKey = 'tessaplan.export.animatic.v1';
export const widthPresets = [1280, 1920, 3840] as const;
export const fpsPresets = [23.976, 24, 25, 29.97, 30, 60] as const;
export const bitratePresets = [5, 10, 20, 40] as const;
export const minWidth = 320;
export const maxWidth = 7680;
export const maxFps = 120;

/** The stored record; an empty one when the key is absent or does not hold a JSON object. */
export function loadAnimaticSettings(
  storage: Pick<Storage, 'getItem'> | null = globalThis.localStorage ?? null,
): StoredAnimaticSettings {
  try {
    const value: unknown = JSON.parse(storage?.getItem(animaticStorageKey) ?? '');
    return value !== null && typeof value === 'object' && !Array.isArray(value)
      ? (value as StoredAnimaticSettings)
      : {};
  } catch {
    return {};
  }
}

/** Keeps the record for the next dialog; a storage that refuses is ignored. */
export function storeAnimaticSettings(
  stored: StoredAnimaticSettings,
  storage: Pick<Storage, 'setItem'> | null = globalThis.localStorage ?? null,
): void {
  try {
    storage?.setItem(animaticStorageKey, JSON.stringify(stored));
  } catch {
    // Full or switched-off storage: the dialog opens with its defaults next time.
  }
}

// Plain decimals with an optional sign, fraction and exponent; hexadecimal and "Infinity" are not.
const decimalPattern = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/;

/** NaN for a blank text, else the text read as a decimal number (NaN when it is none). */
export function parseNumberField(text: string): number {
  const trimmed = text.trim();
  return decimalPattern.test(trimmed) ? Number(trimmed) : NaN;
}

// Characters that no file or folder name may hold, with the control characters.
const unsafeNameCharacters = /[\\/:*?"<>|\u0000-\u001f]/g;

/** A name that can be a file or folder name: unsafe characters become "_", never empty. */
export function safeExportName(name: string): string {
  const cleaned = name
    .replace(unsafeNameCharacters, '_')
    .replace(/[. ]+$/, '')
    .trim();
  return cleaned === '' ? 'untitled' : cleaned;
}

/** The MP4 file or the PNG folder the settings name. */
export function animaticOutputPath(settings: Pick<AnimaticSettings, 'format' | 'dir' | 'fileName'>): string {
  const dir = settings.dir.replace(/[\\/]+$/, '');
  const separator = settings.dir.includes('/') && !settings.dir.includes('\\') ? '/' : '\\';
  return `${dir}${separator}${settings.fileName}${settings.format === 'mp4' ? '.mp4' : ''}`;
}

/** hh:mm:ss:ff of a time at a frame rate, frames counted at the rounded rate. */
export function rangeTimecode(sec: number, projectFps: number): string {
  const rate = Math.max(1, Math.round(projectFps));
  const frames = Math.round(sec * projectFps);
  const s = Math.floor(frames / rate);
  const two = (n: number) => String(n).padStart(2, '0');
  return [Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60, frames % rate].map(two).join(':');
}

/** The dialog's fields as the user left them. */
export interface AnimaticForm {
  format: AnimaticFormat;
  dir: string;
  name: string;
  widthText: string;
  widthCustom: boolean;
  fpsText: string;
  fpsCustom: boolean;
  bitrateText: string;
  bitrateCustom: boolean;
  hud: boolean;
  audio: boolean;
  range: 'all' | 'inOut';
}

/** What the dialog knows of the project. */
export interface AnimaticContext {
  projectName: string;
  baseSize: PixelSize;
  projectFps: number;
  audioTrackCount: number;
  inOut: InOut | null | undefined;
}

/** Whether the project has an In or an Out point to export between. */
export function hasInOut(inOut: InOut | null | undefined): inOut is InOut {
  return inOut?.inSec !== undefined || inOut?.outSec !== undefined;
}

const isCustom = (value: number | undefined, presets: readonly number[]) =>
  value !== undefined && value !== 0 && !presets.includes(value);

/** The fields when the dialog opens; the destination is filled in by the caller. */
export function initialAnimaticForm(
  stored: StoredAnimaticSettings,
  context: AnimaticContext,
  dir: string,
): AnimaticForm {
  const width = typeof stored.width === 'number' ? stored.width : 0;
  const fps = typeof stored.fps === 'number' ? stored.fps : 0;
  const bitrate = typeof stored.bitrateMbps === 'number' ? stored.bitrateMbps : defaultBitrateMbps;
  return {
    format: stored.format === 'png' ? 'png' : 'mp4',
    dir,
    name: safeExportName(context.projectName),
    widthText: String(width),
    widthCustom: isCustom(width, widthPresets),
    fpsText: String(fps),
    fpsCustom: isCustom(fps, fpsPresets),
    bitrateText: String(bitrate),
    bitrateCustom: isCustom(bitrate, bitratePresets),
    hud: typeof stored.hud === 'boolean' ? stored.hud : true,
    audio: typeof stored.audio === 'boolean' ? stored.audio : true,
    range: 'all',
  };
}

/** Every field's verdict and, when all hold, the settings. */
export interface AnimaticValidation {
  /** The even frame size of the width field, or null when the field is not a number. */
  size: PixelSize | null;
  widthValid: boolean;
  fps: number;
  fpsValid: boolean;
  bitrate: number;
  bitrateValid: boolean;
  dirValid: boolean;
  nameValid: boolean;
  settings: AnimaticSettings | null;
}

/** Checks the fields as they stand. */
export function validateAnimaticForm(form: AnimaticForm, context: AnimaticContext): AnimaticValidation {
  const widthField = parseNumberField(form.widthText);
  const width = widthField === 0 ? context.baseSize.w : widthField;
  const size = Number.isFinite(width) ? evenFrameSize(context.baseSize, width) : null;
  const widthValid = size !== null && size.w >= minWidth && size.w <= maxWidth;
  const fpsField = parseNumberField(form.fpsText);
  const fps = fpsField === 0 ? context.projectFps : fpsField;
  const fpsValid = Number.isFinite(fps) && fps > 0 && fps <= maxFps;
  const bitrate = parseNumberField(form.bitrateText);
  const bitrateValid = Number.isFinite(bitrate) && bitrate >= 0.5 && bitrate <= 200;
  const dirValid = form.dir.trim() !== '';
  const nameValid = form.name.trim() !== '';
  const mp4 = form.format === 'mp4';
  const valid = dirValid && nameValid && widthValid && (!mp4 || (fpsValid && bitrateValid));
  const settings: AnimaticSettings | null = valid
    ? {
        format: form.format,
        dir: form.dir.trim(),
        fileName: safeExportName(form.name),
        width: size!.w,
        fps: fpsValid ? fps : context.projectFps,
        bitrateMbps: bitrateValid ? bitrate : defaultBitrateMbps,
        hud: form.hud,
        audio: mp4 && form.audio && context.audioTrackCount > 0,
        ...(form.range === 'inOut' && hasInOut(context.inOut) ? { range: context.inOut } : {}),
      }
    : null;
  return { size, widthValid, fps, fpsValid, bitrate, bitrateValid, dirValid, nameValid, settings };
}

/** The record kept for the next dialog after an export was started. */
export function storedFromForm(form: AnimaticForm, validation: AnimaticValidation): StoredAnimaticSettings {
  return {
    format: form.format,
    dir: form.dir.trim(),
    width: parseNumberField(form.widthText) === 0 || validation.size === null ? 0 : validation.size.w,
    fps: parseNumberField(form.fpsText) === 0 ? 0 : validation.fps,
    bitrateMbps: validation.bitrateValid ? validation.bitrate : defaultBitrateMbps,
    hud: form.hud,
    audio: form.audio,
  };
}
