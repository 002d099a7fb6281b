// Level meter ballistics and fader arithmetic: the shown level jumps up at once and falls at
// 24 dB/s; the peak mark holds for 1.2 s and then follows the level down.

import { clampGainDb, gainMaxDb, gainMinDb } from './audioEngine';

/** The meter's lowest level; silence reads as this. */
export const meterFloorDb = -48;
export const meterScaleMarks = [0, -6, -12, -18, -24, -30, -36, -42, -48];
export const faderScaleMarks = [24, 18, 12, 6, 0, -6, -12, -18, -24];
export const meterFallDbPerSec = 24;
export const peakHoldMs = 1200;

/** A peak amplitude in dB, never below the floor. */
export function amplitudeToDb(a: number): number {
  return a > 0 ? Math.max(meterFloorDb, 20 * Math.log10(a)) : meterFloorDb;
}

/** The share of the meter's height a level fills. */
export function meterFraction(db: number): number {
  return Math.min(1, Math.max(0, (db - meterFloorDb) / -meterFloorDb));
}

const minus = '\u2212';

/** A fader value as shown: +1.5, −3.0, 0.0. */
export function formatFaderDb(db: number): string {
  const sign = db > 0 ? '+' : db < 0 ? minus : '';
  return `${sign}${Math.abs(db).toFixed(1)}`;
}

/** A scale mark: "0", or the minus sign (and a plus for faders) and the magnitude. */
export function scaleMarkText(db: number, plus = false): string {
  if (db === 0) return '0';
  return db < 0 ? `${minus}${-db}` : `${plus ? '+' : ''}${db}`;
}

/** One channel of a meter. */
export interface MeterChannel {
  shown: number;
  hold: number;
  holdAt: number;
}

/** A channel at rest. */
export function restingChannel(): MeterChannel {
  return { shown: meterFloorDb, hold: meterFloorDb, holdAt: 0 };
}

/** The channel after a frame at `now` ms, `dt` s after the previous one, reading `level`; and whether it still moves. */
export function meterStep(
  ch: MeterChannel,
  level: number,
  now: number,
  dt: number,
): { next: MeterChannel; active: boolean } {
  const l = amplitudeToDb(level);
  const shown = l >= ch.shown ? l : Math.max(l, ch.shown - meterFallDbPerSec * dt);
  let { hold, holdAt } = ch;
  if (shown >= hold || now - holdAt > peakHoldMs) {
    hold = shown;
    holdAt = now;
  }
  return { next: { shown, hold, holdAt }, active: shown > meterFloorDb || hold > meterFloorDb };
}

/** The colour of a meter segment whose top edge reads `db`. */
export function segmentColor(db: number): string {
  if (db > -3) return '#fe4000';
  if (db > -12) return '#d6ee45';
  return '#b6d400';
}

/** The gain at a pointer height on a fader rail, in steps of 0.1 dB. */
export function faderValueAt(y: number, railTop: number, railHeight: number): number {
  const v = Math.min(1, Math.max(0, 1 - (y - railTop) / railHeight));
  return clampGainDb(Math.round((gainMinDb + v * (gainMaxDb - gainMinDb)) * 10) / 10);
}

/** The gain after a key on a focused fader, or null for a key the fader leaves alone. */
export function faderKey(key: string, shift: boolean, db: number): number | null {
  const step = shift ? 1 : 0.5;
  switch (key) {
    case 'ArrowUp':
    case 'ArrowRight':
      return clampGainDb(db + step);
    case 'ArrowDown':
    case 'ArrowLeft':
      return clampGainDb(db - step);
    case 'Home':
    case '0':
      return 0;
    default:
      return null;
  }
}
