import { beforeAll, describe, expect, it, vi } from 'vitest';
import { setLanguage, t } from '../i18n/language';
import { createCut, createProject, type Project } from '../model/records';
import type { DecodedSound, EngineAudioTrack } from '../timeline/audioEngine';
import {
  animaticJobInfo,
  animaticTracks,
  startAnimaticExport,
  type AnimaticExportContext,
} from './animaticExport';
import type { AnimaticSettings } from './animaticSettings';

function project(): Project {
  const p = createProject('Board', 24, '16:9');
  return { ...p, cuts: [createCut(p.sheet.pages[0].id, 0), createCut(p.sheet.pages[0].id, 1)] };
}

const settings: AnimaticSettings = {
  format: 'mp4',
  dir: '/out',
  fileName: 'clip',
  width: 1920,
  fps: 23.976,
  bitrateMbps: 2.5,
  hud: true,
  audio: true,
};

function track(id: string, over: Partial<EngineAudioTrack> = {}): EngineAudioTrack {
  return {
    id,
    fileName: `${id}.wav`,
    durationSec: 1,
    sampleRate: 48000,
    channels: 2,
    muted: false,
    gainDb: 0,
    ...over,
  };
}

const sound = { duration: 1 } as DecodedSound;

function context(over: Partial<AnimaticExportContext> = {}) {
  const calls: unknown[][] = [];
  const ctx: AnimaticExportContext = {
    native: true,
    pathExists: async () => false,
    askConfirm: vi.fn(async () => true),
    closeDialog: vi.fn(),
    audio: {
      getTracks: () => [track('a'), track('b', { muted: true }), track('c', { gainDb: -6 })],
      getBuffer: (id) => (id === 'a' || id === 'b' ? sound : null),
    },
    current: () => ({
      project: project(),
      store: { getLayerCanvas: vi.fn(), isLayerBlank: vi.fn() } as never,
    }),
    run: vi.fn(async (...args: unknown[]) => void calls.push(args)),
    t,
    ...over,
  };
  return { ctx, calls };
}

beforeAll(() => setLanguage('en', false));

describe('animaticTracks', () => {
  it('should take the unmuted tracks with decoded sound, in order, at linear gains', () => {
    const tracks = animaticTracks({
      getTracks: () => [
        track('a', { gainDb: 6 }),
        track('b', { muted: true }),
        track('c'),
        track('d', { gainDb: -6 }),
      ],
      getBuffer: (id) => (id === 'c' ? null : sound),
    });
    expect(tracks.map((x) => x.gain.toFixed(3))).toEqual(['1.995', '0.501']);
  });
});

describe('animaticJobInfo', () => {
  it('should follow the project lines with format, resolution, rate, bit rate, HUD and sound', () => {
    const info = animaticJobInfo(project(), settings, 2, t).map(([label, value]) => `${label}: ${value}`);
    expect(info.slice(0, 5)).toEqual([
      'Project: Board',
      'fps: 24',
      'Aspect ratio: 16:9',
      'Cuts: 2',
      'Pages: 1',
    ]);
    expect(info.slice(5)).toEqual([
      'Format: MP4',
      'Resolution: 1920×1080 (95% of original 2014×1133)',
      'Frame rate: 23.976 fps',
      'Bitrate: 2.5 Mbps',
      'HUD: On',
      'Audio: On (2 tracks)',
    ]);
  });

  it('should leave out rate and bit rate for a PNG sequence and show no sound', () => {
    const info = animaticJobInfo(project(), { ...settings, format: 'png', hud: false, audio: false }, 0, t);
    expect(info.slice(5).map(([label, value]) => `${label}: ${value}`)).toEqual([
      'Format: PNG sequence',
      'Resolution: 1920×1080 (95% of original 2014×1133)',
      'HUD: Off',
      'Audio: —',
    ]);
  });
});

describe('startAnimaticExport', () => {
  it('should ask before overwriting and keep the dialog open when the user declines', async () => {
    const { ctx, calls } = context({
      pathExists: async (path) => path === '/out/clip.mp4',
      askConfirm: vi.fn(async () => false),
    });
    await startAnimaticExport(settings, ctx);
    expect(ctx.askConfirm).toHaveBeenCalledWith(
      'A file with the same name already exists. Overwrite it?\n\n/out/clip.mp4',
    );
    expect(ctx.closeDialog).not.toHaveBeenCalled();
    expect(calls).toEqual([]);
  });

  it('should ask the folder question for a PNG sequence and count a failed check as absent', async () => {
    const asked = context({ pathExists: async () => true });
    await startAnimaticExport({ ...settings, format: 'png' }, asked.ctx);
    expect(asked.ctx.askConfirm).toHaveBeenCalledWith(
      expect.stringContaining('A folder with the same name already exists.'),
    );
    expect(asked.calls[0].slice(0, 2)).toEqual(['PNG sequence export', 'png-seq']);
    const failing = context({ pathExists: () => Promise.reject(new Error('gone')) });
    await startAnimaticExport(settings, failing.ctx);
    expect(failing.ctx.askConfirm).not.toHaveBeenCalled();
    expect(failing.ctx.closeDialog).toHaveBeenCalled();
  });

  it('should close the dialog and run the MP4 job with the unmuted decoded tracks counted', async () => {
    const { ctx, calls } = context();
    await startAnimaticExport(settings, ctx);
    expect(ctx.closeDialog).toHaveBeenCalled();
    const [title, kind, info] = calls[0] as [string, string, [string, unknown][]];
    expect([title, kind]).toEqual(['MP4 export', 'mp4']);
    expect(info.at(-1)).toEqual(['Audio', 'On (1 tracks)']);
  });
});
