import { describe, expect, test } from 'vitest';
import { hudDateText, hudItems } from './hud';

describe('the HUD', () => {
  test('items of the top and bottom bars', () => {
    const items = hudItems(
      { show: true, projectName: 'Film', fps: 24, sec: 3725.5 },
      7,
      (no) => `CUT${no}`,
      'D',
    );
    expect(items.top).toEqual(['TC/Fm: 01:02:05:12/089412', '24fps', 'Film \u2502 CUT007', 'D']);
    expect(items.bottom).toEqual(['', '', '']);
    const noCut = hudItems(
      { show: true, projectName: 'Film', fps: 29.97, sec: 0, creatorName: 'A' },
      null,
      String,
      '',
    );
    expect(noCut.top.slice(0, 3)).toEqual(['TC/Fm: 00:00:00:00/000000', '30fps', 'Film']);
    expect(noCut.bottom).toEqual(['', 'A', '']);
  });

  test('the date with the weekday of the language', () => {
    expect(hudDateText(new Date(2025, 2, 9), '일,월,화,수,목,금,토')).toBe('2025-03-09 일');
    expect(hudDateText(new Date(2025, 2, 10), 'Sun')).toBe('2025-03-10 ');
  });
});
