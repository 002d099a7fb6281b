import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';
import { commands } from 'vitest/browser';
import { heavyTestTimeoutMs } from '../testing/timeouts';
import { createJobRunner, type JobRunner, type JobView } from '../jobs/jobRunner';
import { base64ToBytes, bytesToBase64 } from '../host/bytes';
import { installFakeBridge, type FakeBridge, type RecordedCall } from '../testing/fakeBridge';
import type { VideoCut, VideoProject } from '../model/timelineRecords';
import { dropFfmpeg, ffmpegKept } from './mp4Encoder';
import { exportMp4, type AnimaticRenderOptions } from './mp4Export';
import { solidCanvas } from '../testing/testPictures';
import type { MixTrack } from './wavMix';
import { fakeInvoke } from '../testing/fakeInvoke';
import { exportTexts as en } from '../i18n/locales/en/export';

// The export as the job runner runs it, judged by Debian's ffprobe and ffmpeg.

// The next `left` encoders made break down the way WebKit's engine makes them trap: in the
// middle of their run, once they have reported `at` of it done (at its end, if they never do).
const traps = vi.hoisted(() => ({ left: 0, at: 0, runs: 0 }));
const trapMessage =
  'RuntimeError: Out of bounds memory access (evaluating \'Module["_ffmpeg"](args.length,stringsToPtr(args))\')';
vi.mock('@ffmpeg/ffmpeg', async (importOriginal) => {
  const real = await importOriginal<typeof import('@ffmpeg/ffmpeg')>();
  class FFmpeg extends real.FFmpeg {
    constructor() {
      super();
      const run = this.exec;
      this.exec = (...args) => {
        traps.runs += 1;
        return run(...args);
      };
      if (traps.left === 0) return;
      traps.left -= 1;
      const exec = this.exec;
      this.exec = (...args) =>
        new Promise((_, reject) => {
          const trap = () => reject(trapMessage);
          const at = traps.at;
          this.on('progress', ({ progress }) => {
            if (progress >= at) trap();
          });
          void exec(...args).then(trap, trap);
        });
    }
  }
  return { ...real, FFmpeg };
});

const colours = { red: [255, 0, 0], green: [0, 255, 0], blue: [0, 0, 255] } as const;

function videoProject(
  cuts: { colour: keyof typeof colours | 'broken'; sec?: number }[],
  fps = 24,
): VideoProject {
  return {
    name: 'Board',
    aspectRatio: '16:9',
    canvasWidth: 322,
    canvasHeight: 181,
    fps,
    showSound: true,
    createdAt: '2026-01-01T00:00:00Z',
    cuts: cuts.map(({ colour, sec }, i): VideoCut => {
      const data =
        colour === 'broken'
          ? 'data:image/png;base64,AAAA'
          : solidCanvas(8, 8, `rgb(${colours[colour].join(',')})`).toDataURL();
      return {
        id: `c${i}`,
        cutNo: i + 1,
        status: 'TODO',
        durationSec: sec,
        layers: [{ id: `c${i}-picture`, name: 'Picture', visible: true, opacity: 100, data }],
      };
    }),
  };
}

function tone(seconds: number): MixTrack {
  const buffer = new AudioBuffer({ numberOfChannels: 1, length: seconds * 44100, sampleRate: 44100 });
  const data = buffer.getChannelData(0);
  for (let i = 0; i < data.length; i += 1) data[i] = Math.sin(i / 10) * 0.3;
  return { buffer, gain: 1 };
}

let bridge: FakeBridge;
let writes: RecordedCall[];

function runner(): JobRunner {
  return createJobRunner({
    native: true,
    invoke: fakeInvoke((command, args) => bridge.invoke(command, args)),
    appVersion: async () => '0.0.0',
    onSettled: async () => undefined,
    now: Date.now,
    scheduleFrame: (callback) => {
      const id = requestAnimationFrame(callback);
      return () => cancelAnimationFrame(id);
    },
    previewDataUrl: () => null,
    dateText: () => 'now',
  });
}

function install(fail?: string): void {
  writes = [];
  bridge = installFakeBridge((call) => {
    if (call.command === 'write_binary_bytes') {
      writes.push(call);
      if (fail) throw fail;
    }
    if (call.command === 'write_export_log') return '/logs/x.log';
    return null;
  });
}

async function runExport(
  vp: VideoProject,
  options: AnimaticRenderOptions,
  tracks: MixTrack[] = [],
  during?: (view: JobView, jobs: JobRunner) => void,
): Promise<{ view: JobView; log: string }> {
  const jobs = runner();
  let log = '';
  if (during) jobs.subscribe(() => jobs.view() && during(jobs.view()!, jobs));
  await jobs.run('MP4 export', 'mp4', [], async (job) => {
    await exportMp4(vp, options, tracks, '/out/clip.mp4', job);
    return true;
  });
  const logCall = bridge.calls.find((c) => c.command === 'write_export_log');
  log = (logCall?.args as { text: string } | undefined)?.text ?? '';
  return { view: jobs.view()!, log };
}

function writtenMp4(): string {
  expect(writes).toHaveLength(1);
  expect(writes[0].options?.headers).toEqual({ 'x-path': encodeURIComponent('/out/clip.mp4') });
  return bytesToBase64(writes[0].args as Uint8Array);
}

async function colourAt(mp4: string, sec: number): Promise<number[]> {
  const rgb = base64ToBytes(await commands.decodeVideoFrame(mp4, sec));
  const at = (90 * 322 + 160) * 3;
  return [...rgb.subarray(at, at + 3)];
}

function near(actual: number[], expected: readonly number[]): boolean {
  return actual.every((v, i) => Math.abs(v - expected[i]) < 40);
}

afterEach(() => {
  bridge?.remove();
  traps.left = 0;
});
afterAll(() => dropFfmpeg());

describe('exportMp4', { timeout: heavyTestTimeoutMs }, () => {
  it('should encode every cut for its duration with the sound, each cut starting on its own picture', async () => {
    install();
    const vp = videoProject([
      { colour: 'red', sec: 0.5 },
      { colour: 'green' },
      { colour: 'blue', sec: 0.75 },
    ]);
    const { view, log } = await runExport(
      vp,
      { hud: false, audio: true, scale: 1, fps: 24, bitrateMbps: 2 },
      [tone(5)],
    );
    expect(view.status, view.error ?? '').toBe('done');
    expect(log).toContain('3 cuts / 3.25 s total / 24 fps / 2 Mbps');
    expect(log).toContain('ffmpeg -f concat -safe 0 -i list.txt -i audio.wav');
    const mp4 = writtenMp4();
    const probe = await commands.probeMedia(mp4);
    const video = probe.streams.find((s) => s.codec_type === 'video')!;
    const audio = probe.streams.find((s) => s.codec_type === 'audio')!;
    // The odd 322 × 181 picture is cut to an even size.
    expect([video.codec_name, video.pix_fmt, video.width, video.height, video.r_frame_rate]).toEqual([
      'h264',
      'yuv420p',
      322,
      180,
      '24/1',
    ]);
    expect([audio.codec_name, audio.sample_rate, audio.channels]).toEqual(['aac', '48000', 2]);
    expect(Math.abs(Number(probe.format.duration) - 3.25)).toBeLessThanOrEqual(1 / 24 + 1e-3);
    for (const [start, colour] of [
      [0, 'red'],
      [0.5, 'green'],
      [2.5, 'blue'],
    ] as const) {
      expect(near(await colourAt(mp4, start + 0.01), colours[colour]), `${colour} at ${start}`).toBe(true);
    }
    expect(ffmpegKept()).toBe(true);
  });

  it('should export only the In/Out range, without a sound stream when there are no tracks', async () => {
    install();
    const vp = videoProject([
      { colour: 'red', sec: 1 },
      { colour: 'green', sec: 1 },
      { colour: 'blue', sec: 1 },
    ]);
    const { view, log } = await runExport(vp, {
      hud: true,
      audio: true,
      scale: 1,
      range: { inSec: 0.5, outSec: 2.25 },
    });
    expect(view.status, view.error ?? '').toBe('done');
    expect(log).toContain('Range: source in / out (0.500 s – 2.250 s)');
    const mp4 = writtenMp4();
    const probe = await commands.probeMedia(mp4);
    expect(probe.streams.map((s) => s.codec_type)).toEqual(['video']);
    expect(Math.abs(Number(probe.format.duration) - 1.75)).toBeLessThanOrEqual(1 / 24 + 1e-3);
    expect(near(await colourAt(mp4, 0.01), colours.red)).toBe(true);
    expect(near(await colourAt(mp4, 1.6), colours.blue)).toBe(true);
  });

  describe('when the encoder breaks down', () => {
    const clip = () =>
      videoProject([
        { colour: 'red', sec: 0.5 },
        { colour: 'blue', sec: 0.5 },
      ]);
    const options = { hud: false, audio: true, scale: 1, fps: 24 };
    let unbroken = '';

    it.each([0, 1, 2])(
      'should encode the same file, sound included, with a fresh encoder each time, after %i breakdowns',
      async (count) => {
        install();
        dropFfmpeg();
        traps.left = count;
        traps.at = 0.5;
        const ratios: number[] = [];
        const { view, log } = await runExport(clip(), options, [tone(2)], (v) => {
          if (v.phase === 'Encoding' && v.ratio !== null) ratios.push(v.ratio);
        });
        expect(view.status, view.error ?? '').toBe('done');
        expect(traps.left).toBe(0);
        expect(
          log.split('The video encoder broke down (RuntimeError: Out of bounds memory access'),
        ).toHaveLength(count + 1);
        expect(ratios).toEqual([...ratios].sort((a, b) => a - b));
        const mp4 = writtenMp4();
        if (count === 0) {
          const probe = await commands.probeMedia(mp4);
          expect(probe.streams.map((s) => s.codec_type).sort()).toEqual(['audio', 'video']);
          unbroken = mp4;
        } else {
          expect(unbroken).not.toBe('');
          expect(mp4 === unbroken, 'the same bytes as an export without a breakdown').toBe(true);
        }
        expect(ffmpegKept()).toBe(true);
      },
    );

    it('should fail after three breakdowns with the encoding hint, not the memory one, and write nothing', async () => {
      install();
      dropFfmpeg();
      traps.left = 3;
      traps.at = 0;
      const { view, log } = await runExport(clip(), options, [tone(2)]);
      expect(view.status).toBe('failed');
      expect(view.error).toContain('Out of bounds memory access');
      expect(view.hint).toBe(en.hintEncode);
      expect(log).toContain(`Possible cause: ${en.hintEncode}`);
      expect(log.split('The video encoder broke down')).toHaveLength(3);
      expect(writes).toHaveLength(0);
      expect(ffmpegKept()).toBe(false);
    });

    it.each([
      ['while the fresh encoder loads', (lines: string[]) => lines.some((l) => l.includes('broke down'))],
      ['while the fresh encoder encodes', (lines: string[]) => traps.runs === 2 && lines.length > 0],
    ])('should end as cancelled when cancelled %s, and drop the fresh encoder', async (_when, now) => {
      install();
      dropFfmpeg();
      traps.left = 1;
      traps.at = 0;
      traps.runs = 0;
      let cancelled = false;
      // Ten minutes of video: the retry would run for minutes unless the cancel stops it at once.
      const long = videoProject([{ colour: 'red', sec: 600 }], 30);
      const { view } = await runExport(long, { hud: false, audio: false, scale: 2 }, [], (v, jobs) => {
        if (!cancelled && v.status === 'running' && now(v.lines)) {
          cancelled = true;
          jobs.cancel();
        }
      });
      expect(cancelled).toBe(true);
      expect(view.status).toBe('cancelled');
      expect(traps.runs).toBeLessThanOrEqual(2);
      expect(writes).toHaveLength(0);
      expect(ffmpegKept()).toBe(false);
    });
  });

  it('should end as cancelled during encoding, write nothing, and load a fresh encoder next time', async () => {
    install();
    let cancelled = false;
    const long = videoProject([{ colour: 'red', sec: 600 }], 30);
    const { view } = await runExport(long, { hud: false, audio: false, scale: 2 }, [], (v, jobs) => {
      if (!cancelled && v.phase === 'Encoding') {
        cancelled = true;
        jobs.cancel();
      }
    });
    expect(cancelled).toBe(true);
    expect(view.status).toBe('cancelled');
    expect(writes).toHaveLength(0);
    expect(ffmpegKept()).toBe(false);
    const again = await runExport(videoProject([{ colour: 'green', sec: 0.5 }]), {
      hud: false,
      audio: false,
      scale: 1,
    });
    expect(again.view.status).toBe('done');
    expect(again.log).toContain('Loading video encoder');
  });

  it.each([
    [
      'the host cannot write the file',
      [{ colour: 'red', sec: 0.5 }],
      'Write failed: Permission denied (os error 13)',
      'Write failed',
    ],
    ['a picture cannot be decoded', [{ colour: 'broken', sec: 0.5 }], undefined, 'cannot load image'],
    ['no cut lies in the range', [{ colour: 'red', sec: 0 }], undefined, 'There are no cuts to export.'],
  ] as const)('should fail when %s and drop the encoder', async (_name, cuts, hostError, message) => {
    install(hostError);
    const { view } = await runExport(videoProject([...cuts]), { hud: false, audio: false, scale: 1 });
    expect(view.status).toBe('failed');
    expect(view.error).toContain(message);
    expect(ffmpegKept()).toBe(false);
  });
});
