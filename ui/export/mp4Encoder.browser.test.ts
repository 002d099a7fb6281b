import { afterAll, describe, expect, it } from 'vitest';
import { commands } from 'vitest/browser';
import { heavyTestTimeoutMs } from '../testing/timeouts';
import { base64ToBytes, bytesToBase64 } from '../host/bytes';
import { asError, dropFfmpeg, ffmpegKept, loadFfmpeg, setEncoderLogSink } from './mp4Encoder';
import { concatList, encoderArgs } from './mp4Plan';
import { solidPng } from '../testing/testPictures';

// The encoder's build must hold what the MP4 export uses: PNG frames through the concat
// demuxer, a WAV input, libx264, AAC and the MP4 muxer. Loading its 32 MB module and encoding
// take seconds, so the tests get the long time limit.

function toneWav(seconds: number): Uint8Array {
  const rate = 48000;
  const frames = Math.round(seconds * rate);
  const bytes = new Uint8Array(44 + frames * 4);
  const v = new DataView(bytes.buffer);
  const text = (at: number, s: string) => [...s].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
  text(0, 'RIFF');
  v.setUint32(4, 36 + frames * 4, true);
  text(8, 'WAVEfmt ');
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);
  v.setUint16(22, 2, true);
  v.setUint32(24, rate, true);
  v.setUint32(28, rate * 4, true);
  v.setUint16(32, 4, true);
  v.setUint16(34, 16, true);
  text(36, 'data');
  v.setUint32(40, frames * 4, true);
  for (let i = 0; i < frames; i += 1) {
    const s = Math.round(Math.sin((2 * Math.PI * 440 * i) / rate) * 8000);
    v.setInt16(44 + i * 4, s, true);
    v.setInt16(46 + i * 4, s, true);
  }
  return bytes;
}

afterAll(() => dropFfmpeg());

describe('the video encoder', { timeout: heavyTestTimeoutMs }, () => {
  it('should encode PNG frames from a concat list with a WAV into H.264 and AAC in MP4', async () => {
    const log: string[] = [];
    setEncoderLogSink((m) => log.push(m));
    const ffmpeg = await loadFfmpeg();
    expect(await loadFfmpeg()).toBe(ffmpeg);
    await ffmpeg.writeFile('f0.png', await solidPng(320, 180, '#ff0000'));
    await ffmpeg.writeFile('f1.png', await solidPng(320, 180, '#0000ff'));
    await ffmpeg.writeFile(
      'list.txt',
      new TextEncoder().encode(
        concatList([
          { start: 0, end: 0.5 },
          { start: 0.5, end: 1.25 },
        ]),
      ),
    );
    await ffmpeg.writeFile('audio.wav', toneWav(1.25));
    const code = await ffmpeg.exec(encoderArgs(24, 2, true));
    setEncoderLogSink(null);
    expect(code, log.slice(-12).join('\n')).toBe(0);
    const mp4 = (await ffmpeg.readFile('out.mp4')) as Uint8Array;
    const probe = await commands.probeMedia(bytesToBase64(mp4));
    const video = probe.streams.find((s) => s.codec_type === 'video')!;
    const audio = probe.streams.find((s) => s.codec_type === 'audio')!;
    expect(probe.format.format_name).toContain('mp4');
    expect([video.codec_name, video.pix_fmt, video.width, video.height, video.r_frame_rate]).toEqual([
      'h264',
      'yuv420p',
      320,
      180,
      '24/1',
    ]);
    expect([audio.codec_name, audio.sample_rate, audio.channels]).toEqual(['aac', '48000', 2]);
    // Within one frame (and the container's millisecond rounding) of the 1.25 s listed.
    expect(Math.abs(Number(video.duration) - 1.25)).toBeLessThanOrEqual(1 / 24 + 1e-3);
    const second = base64ToBytes(await commands.decodeVideoFrame(bytesToBase64(mp4), 0.6));
    const mid = (90 * 320 + 160) * 3;
    expect(second[mid + 2]).toBeGreaterThan(200);
    expect(second[mid]).toBeLessThan(40);
  });

  it('should fail a pending call at once when dropped, and load a fresh encoder next time', async () => {
    const ffmpeg = await loadFfmpeg();
    await ffmpeg.writeFile('list.txt', new TextEncoder().encode(concatList([{ start: 0, end: 600 }])));
    await ffmpeg.writeFile('f0.png', await solidPng(640, 360, '#00ff00'));
    const running = ffmpeg.exec(encoderArgs(30, 2, false));
    dropFfmpeg();
    await expect(running.catch(asError)).resolves.toHaveProperty('message', 'called FFmpeg.terminate()');
    expect(ffmpegKept()).toBe(false);
    const fresh = await loadFfmpeg();
    expect(fresh).not.toBe(ffmpeg);
    await expect(fresh.readFile('f0.png')).rejects.toBeDefined();
  });

  it('should answer a non-zero exit code for input it cannot read', async () => {
    const ffmpeg = await loadFfmpeg();
    await ffmpeg.writeFile('list.txt', new TextEncoder().encode(concatList([{ start: 0, end: 1 }])));
    await ffmpeg.writeFile('f0.png', new Uint8Array([1, 2, 3]));
    expect(await ffmpeg.exec(encoderArgs(24, 2, false))).not.toBe(0);
  });
});
