import { describe, expect, it } from 'vitest';
import { createDurationModeStore, durationModeStorageKey, type ModeStorage } from './durationMode';
import { applyCellEdit, cellText, durationExample, formatDuration, parseDuration } from './durations';
import { createCut, type Cut } from './records';

describe('parseDuration at 24 fps', () => {
  it.each([
    ['3+12', 'frames', 3.5],
    ['72f', 'frames', 3],
    ['72F', 'frames', 3],
    ['72k', 'frames', 3],
    ['72コマ', 'frames', 3],
    ['0:03:12', 'frames', 3.5],
    ['2.5', 'frames', 2.5],
    ['1;02;03;04', 'frames', 3723 + 4 / 24],
    ['1:02;03', 'tc', 62 + 3 / 24],
    ['2.5s', 'frames', 2.5],
    ['2.5秒', 'frames', 2.5],
    ['84', 'frames', 3.5],
    ['84', 'tc', 3.5],
    ['84', 'secf', 84],
    ['3 + 12', 'frames', 3.5],
    ['3＋12', 'frames', 3.5],
    ['3：12', 'frames', 3.5],
    ['\u3000 72 f ', 'frames', 3],
  ] as const)('reads %j in mode %s', (text, mode, seconds) => {
    expect(parseDuration(text, 24, mode)).toBeCloseTo(seconds, 12);
  });

  it.each(['３+１２', '2.5f', '1:2:3:4:5', 'abc', '-3', '.5', '3+', '+3'])('cannot read %j', (text) => {
    expect(parseDuration(text, 24, 'frames')).toBe('unreadable');
  });

  it.each(['', '   ', '\u3000'])('clears with %j', (text) => {
    expect(parseDuration(text, 24, 'tc')).toBe('empty');
  });
});

describe('formatDuration', () => {
  it.each([
    [3.5, 24, ['84', '00:00:03:12', '3+12']],
    [-1, 24, ['0', '00:00:00:00', '0+0']],
    [3723 + 4 / 24, 24, ['89356', '01:02:03:04', '3723+4']],
    [2, 23.976, ['48', '00:00:02:00', '2+0']],
  ])('shows %f s at %f fps', (seconds, fps, texts) => {
    expect([
      formatDuration(seconds, fps, 'frames'),
      formatDuration(seconds, fps, 'tc'),
      formatDuration(seconds, fps, 'secf'),
    ]).toEqual(texts);
  });

  it('takes more digits for hours and frames above 99', () => {
    expect(formatDuration(100 * 3600, 24, 'tc')).toBe('100:00:00:00');
    expect(formatDuration(0.9, 240, 'tc')).toBe('00:00:00:216');
  });

  it('reads and shows 3+12 at 29.97 fps as the same text', () => {
    const s = parseDuration('3+12', 29.97, 'secf') as number;
    expect(s).toBeCloseTo(102 / 29.97, 12);
    expect(formatDuration(s, 29.97, 'secf')).toBe('3+12');
  });

  it('gives a placeholder per mode', () => {
    expect(['frames', 'tc', 'secf'].map((m) => durationExample(m as 'tc'))).toEqual([
      '84',
      '00:00:03:12',
      '3+12',
    ]);
  });
});

describe('applyCellEdit', () => {
  const timed: Cut = { ...createCut('p', 0), start: 10, end: 30 };

  it('keeps start and moves end when a framed cut gets a duration', () => {
    expect(applyCellEdit(timed, 'dur', '2', 24, 'secf')).toMatchObject({ start: 10, end: 57 });
    expect(applyCellEdit(timed, 'dur', '0', 24, 'secf')).toMatchObject({ start: 10, end: 10 });
  });

  it('stores seconds on a cut without frames, also 0', () => {
    const c = applyCellEdit(createCut('p', 0), 'dur', '0', 24, 'secf')!;
    expect(c.durationSec).toBe(0);
    expect(applyCellEdit(c, 'dur', '', 24, 'secf')).not.toHaveProperty('durationSec');
  });

  it('leaves a framed cut as it is when the duration is cleared', () => {
    expect(JSON.stringify(applyCellEdit(timed, 'dur', ' ', 24, 'tc'))).toBe(JSON.stringify(timed));
  });

  it('refuses an unreadable duration', () => {
    expect(applyCellEdit(timed, 'dur', '2.5f', 24, 'tc')).toBeNull();
  });

  it('keeps leading spaces of a text, drops trailing ones, removes a blank field', () => {
    const c = applyCellEdit(createCut('p', 0), 'scene', '  12A \n', 24, 'tc')!;
    expect(c.scene).toBe('  12A');
    expect(applyCellEdit(c, 'scene', '   ', 24, 'tc')).not.toHaveProperty('scene');
  });

  it('shows cell texts', () => {
    expect(cellText(null, 'dur', 24, 'tc')).toBe('');
    expect(cellText(timed, 'dur', 24, 'frames')).toBe('21');
    expect(cellText(createCut('p', 0), 'dur', 24, 'frames')).toBe('');
    expect(cellText({ ...createCut('p', 0), action: 'run' }, 'action', 24, 'tc')).toBe('run');
  });
});

describe('duration display mode', () => {
  function memoryStorage(
    initial: Record<string, string> = {},
  ): ModeStorage & { data: Record<string, string> } {
    const data = { ...initial };
    return { data, getItem: (k) => data[k] ?? null, setItem: (k, v) => void (data[k] = v) };
  }

  it('starts from the stored mode, else frames', () => {
    expect(createDurationModeStore(memoryStorage({ [durationModeStorageKey]: 'tc' })).get()).toBe('tc');
    expect(createDurationModeStore(memoryStorage({ [durationModeStorageKey]: 'bogus' })).get()).toBe(
      'frames',
    );
    expect(createDurationModeStore(null).get()).toBe('frames');
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    const store = createDurationModeStore(broken);
    expect(store.get()).toBe('frames');
    store.set('secf');
    expect(store.get()).toBe('secf');
  });

  it('cycles frames → tc → secf → frames, stores and notifies once per change', () => {
    const storage = memoryStorage();
    const store = createDurationModeStore(storage);
    let calls = 0;
    const stop = store.subscribe(() => calls++);
    expect([store.cycle(), store.cycle(), store.cycle()]).toEqual(['tc', 'secf', 'frames']);
    store.set('frames');
    expect(calls).toBe(3);
    expect(storage.data[durationModeStorageKey]).toBe('frames');
    stop();
    store.cycle();
    expect(calls).toBe(3);
  });
});
