import { describe, expect, it } from 'vitest';
import {
  animaticOutputPath,
  animaticStorageKey,
  initialAnimaticForm,
  loadAnimaticSettings,
  parseNumberField,
  rangeTimecode,
  safeExportName,
  storeAnimaticSettings,
  storedFromForm,
  validateAnimaticForm,
  type AnimaticContext,
  type AnimaticForm,
} from './animaticSettings';

const context: AnimaticContext = {
  projectName: 'Board',
  baseSize: { w: 2014, h: 1133 },
  projectFps: 24,
  audioTrackCount: 1,
  inOut: null,
};

function form(overrides: Partial<AnimaticForm> = {}, ctx: AnimaticContext = context): AnimaticForm {
  return { ...initialAnimaticForm({}, ctx, '/home/u/out'), ...overrides };
}

describe('names and paths', () => {
  it.each([
    ['Scene 1: rough?', 'Scene 1_ rough_'],
    ['...', 'untitled'],
    ['  clip. . ', 'clip'],
    ['a\\b/c*d"e<f>g|h\u0001i', 'a_b_c_d_e_f_g_h_i'],
    ['', 'untitled'],
  ])('safeExportName(%j) is %j', (name, safe) => {
    expect(safeExportName(name)).toBe(safe);
  });

  it.each([
    ['D:\\Out\\', 'mp4', 'D:\\Out\\clip.mp4'],
    ['/home/u/out/', 'mp4', '/home/u/out/clip.mp4'],
    ['/home/u/out', 'png', '/home/u/out/clip'],
    ['D:/mixed\\dir', 'png', 'D:/mixed\\dir\\clip'],
    ['out', 'mp4', 'out\\clip.mp4'],
  ] as const)('%s with %s gives %s', (dir, format, path) => {
    expect(animaticOutputPath({ dir, format, fileName: 'clip' })).toBe(path);
  });

  it.each([
    [0, 24, '00:00:00:00'],
    [10, 24, '00:00:10:00'],
    [3725.5, 24, '01:02:05:12'],
    [1.001, 29.97, '00:00:01:00'],
  ])('rangeTimecode(%s) at %s fps is %s', (sec, fps, text) => {
    expect(rangeTimecode(sec, fps)).toBe(text);
  });

  it.each([
    ['', NaN],
    ['  ', NaN],
    [' 12.5 ', 12.5],
    ['0', 0],
    ['1e3', 1000],
    ['0x10', NaN],
    ['Infinity', NaN],
    ['12px', NaN],
  ])('parseNumberField(%j) is %s', (text, value) => {
    expect(parseNumberField(text)).toBe(value);
  });
});

describe('stored settings', () => {
  it('should read an empty record when the key is absent or holds no JSON object', () => {
    const storage = (text: string | null) => ({ getItem: () => text });
    expect(loadAnimaticSettings(storage(null))).toEqual({});
    expect(loadAnimaticSettings(storage('{broken'))).toEqual({});
    expect(loadAnimaticSettings(storage('[1]'))).toEqual({});
    expect(loadAnimaticSettings(storage('{"width":1000}'))).toEqual({ width: 1000 });
  });

  it('should ignore a storage that refuses to keep the record', () => {
    const kept = new Map<string, string>();
    storeAnimaticSettings({ fps: 30 }, { setItem: (k, v) => void kept.set(k, v) });
    expect(kept.get(animaticStorageKey)).toBe('{"fps":30}');
    expect(() =>
      storeAnimaticSettings(
        {},
        {
          setItem: () => {
            throw new Error('QuotaExceededError');
          },
        },
      ),
    ).not.toThrow();
  });

  it.each([
    [{ width: 1000 }, 'widthText', '1000', 'widthCustom', true],
    [{ width: 1920 }, 'widthText', '1920', 'widthCustom', false],
    [{ width: 0 }, 'widthText', '0', 'widthCustom', false],
    [{ bitrateMbps: 2.5 }, 'bitrateText', '2.5', 'bitrateCustom', true],
    [{}, 'bitrateText', '20', 'bitrateCustom', false],
    [{ fps: 23.976 }, 'fpsText', '23.976', 'fpsCustom', false],
    [{ fps: 12 }, 'fpsText', '12', 'fpsCustom', true],
  ] as const)('%j opens with %s %s and %s %s', (stored, field, text, mode, custom) => {
    const opened = initialAnimaticForm(stored, context, '');
    expect(opened[field]).toBe(text);
    expect(opened[mode]).toBe(custom);
  });

  it('should open on MP4 with HUD and sound on and the project name made safe', () => {
    expect(
      initialAnimaticForm({ format: 'png', hud: false }, { ...context, projectName: 'a/b' }, 'D:\\x'),
    ).toMatchObject({
      format: 'png',
      dir: 'D:\\x',
      name: 'a_b',
      hud: false,
      audio: true,
      range: 'all',
    });
    expect(initialAnimaticForm({ format: 'gif' as never }, context, '').format).toBe('mp4');
  });
});

describe('validateAnimaticForm', () => {
  it.each([
    ['7681', false, 7682],
    ['7680', true, 7680],
    ['319', true, 320],
    ['0', true, 2014],
    ['abc', false, undefined],
  ])('a width field of %s is valid: %s (even width %s)', (text, valid, w) => {
    const v = validateAnimaticForm(form({ widthText: text }), context);
    expect(v.widthValid).toBe(valid);
    expect(v.size?.w).toBe(w);
  });

  it('should refuse MP4 but allow a PNG sequence when the project rate is above 120', () => {
    const fast = { ...context, projectFps: 240 };
    expect(validateAnimaticForm(form({}, fast), fast).settings).toBeNull();
    expect(validateAnimaticForm(form({ format: 'png' }, fast), fast).settings).toMatchObject({
      format: 'png',
      fps: 240,
    });
  });

  it('should refuse blank destinations and names and bit rates out of range', () => {
    expect(validateAnimaticForm(form({ dir: '  ' }), context)).toMatchObject({
      dirValid: false,
      settings: null,
    });
    expect(validateAnimaticForm(form({ name: ' ' }), context)).toMatchObject({
      nameValid: false,
      settings: null,
    });
    expect(validateAnimaticForm(form({ bitrateText: '0.4' }), context).settings).toBeNull();
    expect(validateAnimaticForm(form({ bitrateText: '200' }), context).bitrateValid).toBe(true);
  });

  it('should make the settings with sound only for MP4 with tracks, and the range only when chosen', () => {
    const inOut = { outSec: 10 };
    const ctx = { ...context, inOut };
    const v = validateAnimaticForm(
      form({ dir: ' /out ', name: 'Scene 1: rough?', range: 'inOut', fpsText: '29.97' }, ctx),
      ctx,
    );
    expect(v.settings).toEqual({
      format: 'mp4',
      dir: '/out',
      fileName: 'Scene 1_ rough_',
      width: 2014,
      fps: 29.97,
      bitrateMbps: 20,
      hud: true,
      audio: true,
      range: inOut,
    });
    expect(validateAnimaticForm(form({ format: 'png' }), context).settings?.audio).toBe(false);
    expect(validateAnimaticForm(form(), { ...context, audioTrackCount: 0 }).settings?.audio).toBe(false);
    expect(validateAnimaticForm(form({ range: 'inOut' }), context).settings).not.toHaveProperty('range');
  });

  it('should store zero for the natural width and the project rate, and the typed values otherwise', () => {
    const f = form({ bitrateText: '2.5', bitrateCustom: true, audio: false });
    expect(storedFromForm(f, validateAnimaticForm(f, context))).toEqual({
      format: 'mp4',
      dir: '/home/u/out',
      width: 0,
      fps: 0,
      bitrateMbps: 2.5,
      hud: true,
      audio: false,
    });
    const g = form({ widthText: '1001', fpsText: '12' });
    expect(storedFromForm(g, validateAnimaticForm(g, context))).toMatchObject({ width: 1002, fps: 12 });
  });
});
