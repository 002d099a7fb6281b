import { describe, expect, test } from 'vitest';
import {
  amplitudeToDb,
  faderKey,
  faderValueAt,
  formatFaderDb,
  meterFraction,
  meterStep,
  restingChannel,
  segmentColor,
  type MeterChannel,
} from './meter';

describe('meter scale', () => {
  test.each([
    [1, 0, 1],
    [2, 6.02, 1],
    [0.5, -6.02, 0.875],
    [0, -48, 0],
    [1e-6, -48, 0],
  ])('amplitude %s reads %s dB and fills %s', (a, db, fraction) => {
    expect(amplitudeToDb(a)).toBeCloseTo(db, 2);
    expect(meterFraction(amplitudeToDb(a))).toBeCloseTo(fraction, 2);
  });

  test('fader texts and segment colours', () => {
    expect([1.5, -3, 0, -0.04].map(formatFaderDb)).toEqual(['+1.5', '\u22123.0', '0.0', '\u22120.0']);
    expect([-1, -5, -20].map(segmentColor)).toEqual(['#fe4000', '#d6ee45', '#b6d400']);
  });
});

describe('meter ballistics', () => {
  // Runs frames of 1/60 s reading `level` until `untilMs`.
  function run(
    ch: MeterChannel,
    level: number,
    fromMs: number,
    untilMs: number,
  ): { ch: MeterChannel; active: boolean } {
    let active = true;
    for (let t = fromMs + 1000 / 60; t <= untilMs + 1e-9; t += 1000 / 60) {
      const step = meterStep(ch, level, t, 1 / 60);
      ch = step.next;
      active = step.active;
    }
    return { ch, active };
  }

  test('a −6 dB peak then silence: falls 24 dB/s, holds 1.2 s, rests at −48 after 1.75 s', () => {
    const peak = meterStep(restingChannel(), 10 ** (-6 / 20), 0, 0).next;
    expect(peak.shown).toBeCloseTo(-6, 6);
    const oneSecond = run(peak, 0, 0, 1000);
    expect(oneSecond.ch.shown).toBeCloseTo(-30, 3);
    expect(oneSecond.ch.hold).toBeCloseTo(-6, 6);
    const afterHold = run(oneSecond.ch, 0, 1000, 1220);
    expect(afterHold.ch.hold).toBeLessThan(-30);
    // The mark dropped to the level shown when its hold ran out, a frame or so ago.
    expect(afterHold.ch.hold - afterHold.ch.shown).toBeLessThan(1);
    const rest = run(afterHold.ch, 0, 1220, 1760);
    expect(rest.ch.shown).toBeCloseTo(-48, 6);
    const still = run(rest.ch, 0, 1760, 3000);
    expect(still.active).toBe(false);
  });
});

describe('faders', () => {
  test.each([
    [0, 24],
    [100, -24],
    [50, 0],
    [-20, 24],
    [25.3, 11.9],
  ])('a pointer at %s px of a 100 px rail gives %s dB', (y, db) => {
    expect(faderValueAt(y, 0, 100)).toBe(db);
  });

  test.each([
    ['ArrowUp', true, 23.5, 24],
    ['ArrowDown', false, -24, -24],
    ['ArrowRight', false, 1, 1.5],
    ['Home', false, 7, 0],
    ['0', false, -7, 0],
    ['a', false, 3, null],
  ])('%s (shift %s) at %s dB gives %s', (key, shift, db, expected) => {
    expect(faderKey(key, shift, db)).toBe(expected);
  });
});
