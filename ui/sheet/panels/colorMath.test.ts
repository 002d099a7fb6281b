import { describe, expect, test } from 'vitest';
import {
  hexToHsv,
  hsvToHex,
  hsvToRgb,
  padPointToSv,
  pickerPosition,
  readChannelField,
  readHexField,
  rgbToHsv,
  withChannel,
} from './colorMath';

describe('colour conversions', () => {
  test.each([
    ['#ff0000', { h: 0, s: 1, v: 1 }],
    ['#00ff00', { h: 120, s: 1, v: 1 }],
    ['#0000ff', { h: 240, s: 1, v: 1 }],
    ['#ff00ff', { h: 300, s: 1, v: 1 }],
    ['#808080', { h: 0, s: 0, v: 128 / 255 }],
    ['#000000', { h: 0, s: 0, v: 0 }],
  ])('%s reads as hue %o', (hex, hsv) => {
    const got = hexToHsv(hex);
    expect(got.h).toBeCloseTo(hsv.h);
    expect(got.s).toBeCloseTo(hsv.s);
    expect(got.v).toBeCloseTo(hsv.v);
  });

  test('a magenta-red whose green is below its blue gets a hue near 360, never negative', () => {
    expect(rgbToHsv({ r: 255, g: 0, b: 10 }).h).toBeCloseTo(357.65, 1);
  });

  test('every sixth of the hue circle gives its channels', () => {
    const cases: [number, [number, number, number]][] = [
      [30, [255, 128, 0]],
      [90, [128, 255, 0]],
      [150, [0, 255, 128]],
      [210, [0, 128, 255]],
      [270, [128, 0, 255]],
      [330, [255, 0, 128]],
    ];
    for (const [h, [r, g, b]] of cases) expect(hsvToRgb({ h, s: 1, v: 1 })).toEqual({ r, g, b });
  });

  test('colour texts survive the way through the picker state unchanged, in lower case', () => {
    for (const hex of ['#E53935', '#abcdef', '#010203', '#fdfdfb', '#7f7f7f']) {
      expect(hsvToHex(hexToHsv(hex))).toBe(hex.toLowerCase());
    }
  });

  test('an unreadable text is black', () => {
    expect(hexToHsv('nonsense')).toEqual({ h: 0, s: 0, v: 0 });
  });
});

describe('picker fields', () => {
  test.each([
    ['#ABCDEF', '#abcdef'],
    ['abcdef', null],
    ['#abc', null],
    ['#abcdeg', null],
    [' #abcdef', null],
  ])('HEX %j is taken as %j', (text, expected) => {
    expect(readHexField(text)).toBe(expected);
  });

  test.each([
    ['300', 255],
    ['-4', 0],
    ['12.6', 13],
    ['x', 0],
    ['', 0],
  ])('channel %j becomes %d', (text, expected) => {
    expect(readChannelField(text)).toBe(expected);
  });

  test('replacing one channel keeps the others', () => {
    expect(hsvToHex(withChannel(hexToHsv('#102030'), 'g', 255))).toBe('#10ff30');
  });

  test('pad points are clamped to the pad', () => {
    expect(padPointToSv(100, 70)).toEqual({ s: 0.5, v: 0.5 });
    expect(padPointToSv(-20, 500)).toEqual({ s: 0, v: 0 });
    expect(padPointToSv(900, -3)).toEqual({ s: 1, v: 1 });
  });

  test('the panel stays 4 px inside the window', () => {
    expect(pickerPosition({ x: 100, y: 50 }, { w: 1000, h: 800 })).toEqual({ left: 100, top: 50 });
    expect(pickerPosition({ x: 900, y: 700 }, { w: 1000, h: 800 })).toEqual({
      left: 1000 - 224 - 4,
      top: 800 - 236 - 4,
    });
    expect(pickerPosition({ x: -10, y: 0 }, { w: 1000, h: 800 })).toEqual({ left: 4, top: 4 });
  });
});
