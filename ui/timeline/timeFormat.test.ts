import { describe, expect, it } from 'vitest';
import { formatTimecode, hudTimecode, nextTimeDisplayMode, parseTimecode } from './timeFormat';

describe('formatTimecode', () => {
  it.each([
    [-1, 30, 'tc', '0:00:00'],
    [Number.NaN, 30, 'tc', '0:00:00'],
    [0, 30, 'frame', '0'],
    [0, 30, 'sec', '0.00'],
    [75.5, 24, 'frame', '1812'],
    [75.5, 24, 'sec', '75.50'],
    [75.5, 24, 'tc', '1:15:12'],
    [3599.99, 30, 'tc', '59:59:29'],
    [3600, 30, 'tc', '60:00:00'],
    [4500, 30, 'tc', '75:00:00'],
    [0.9, 120, 'tc', '0:00:108'],
    [69 / 30, 30, 'tc', '0:02:09'],
    [1 / 3, 24, 'tc', '0:00:08'],
    [1.99, 29.97, 'tc', '0:01:29'],
    [2 - 1e-12, 30, 'tc', '0:02:00'],
  ] as const)('shows %f s at %f fps in %s as %s', (s, fps, mode, text) => {
    expect(formatTimecode(s, fps, mode)).toBe(text);
  });

  it('shows every whole frame of a second at its own number', () => {
    for (const fps of [24, 25, 30, 60]) {
      for (let f = 0; f < fps; f++) {
        expect(formatTimecode(7 + f / fps, fps, 'tc')).toBe(`0:07:${String(f).padStart(2, '0')}`);
      }
    }
  });
});

describe('parseTimecode', () => {
  it.each([
    ['', 24, 'tc', null],
    ['   ', 24, 'frame', null],
    ['abc', 24, 'tc', null],
    ['1:x', 24, 'tc', null],
    ['90', 24, 'tc', 90],
    ['1:30', 24, 'tc', 90],
    ['1:30:12', 24, 'tc', 90.5],
    ['1::12', 24, 'tc', 60.5],
    ['1:30:12:99', 24, 'tc', 90.5],
    ['0:90', 24, 'tc', 90],
    ['-5', 24, 'tc', 0],
    [' 1.5e1 ', 24, 'sec', 15],
    ['48', 24, 'frame', 2],
    ['-3', 24, 'frame', 0],
    ['0x10', 24, 'sec', null],
  ] as const)('reads %j at %f fps in %s as %s', (text, fps, mode, seconds) => {
    expect(parseTimecode(text, fps, mode)).toBe(seconds);
  });

  it('steps the display mode frame → tc → sec → frame', () => {
    expect([nextTimeDisplayMode('frame'), nextTimeDisplayMode('tc'), nextTimeDisplayMode('sec')]).toEqual([
      'tc',
      'sec',
      'frame',
    ]);
  });
});

describe('hudTimecode', () => {
  it.each([
    [3725.5, 24, '01:02:05:12'],
    [-1, 24, '00:00:00:00'],
    [Infinity, 24, '00:00:00:00'],
    [NaN, 24, '00:00:00:00'],
    // 13 + 7 + 29 frames: the fourth cut starts at frame 49, 2 s and 1 frame.
    [13 / 24 + 7 / 24 + 29 / 24, 24, '00:00:02:01'],
    [0.3, 30, '00:00:00:09'],
    [0.9999, 29.97, '00:00:00:29'],
    [59.99999999, 24, '00:01:00:00'],
  ])('%s s at %s fps is %s', (sec, fps, text) => {
    expect(hudTimecode(sec, fps)).toBe(text);
  });
});
