import { describe, expect, it } from 'vitest';
import { encodeWav, mixAudio } from './wavMix';

function buffer(
  rate: number,
  channels: number,
  seconds: number,
  value: (c: number, i: number) => number,
): AudioBuffer {
  const b = new AudioBuffer({
    numberOfChannels: channels,
    length: Math.round(seconds * rate),
    sampleRate: rate,
  });
  for (let c = 0; c < channels; c += 1) {
    const data = b.getChannelData(c);
    for (let i = 0; i < data.length; i += 1) data[i] = value(c, i);
  }
  return b;
}

function samples(wav: Uint8Array): Int16Array {
  return new Int16Array(wav.slice(44).buffer);
}

describe('encodeWav', () => {
  it('should write the RIFF header and clamp and truncate the samples', () => {
    const values = [-1, 1, 0.5, -0.3, 2, -2, NaN, 0];
    const wav = encodeWav(buffer(44100, 2, 4 / 44100, (c, i) => values[i * 2 + c]));
    const v = new DataView(wav.buffer);
    const text = (at: number) => String.fromCharCode(...wav.slice(at, at + 4));
    expect([
      text(0),
      v.getUint32(4, true),
      text(8),
      text(12),
      v.getUint32(16, true),
      v.getUint16(20, true),
    ]).toEqual(['RIFF', 36 + 16, 'WAVE', 'fmt ', 16, 1]);
    expect([
      v.getUint16(22, true),
      v.getUint32(24, true),
      v.getUint32(28, true),
      v.getUint16(32, true),
      v.getUint16(34, true),
    ]).toEqual([2, 44100, 176400, 4, 16]);
    expect([text(36), v.getUint32(40, true), wav.length]).toEqual(['data', 16, 60]);
    expect([...samples(wav)]).toEqual([-32768, 32767, 16383, -9830, 32767, -32768, 0, 0]);
  });
});

describe('mixAudio', () => {
  it('should render 48 kHz stereo of the given length, tracks summed at their gains', async () => {
    const mono = buffer(48000, 1, 3, () => 0.25);
    const stereo = buffer(48000, 2, 3, (c) => (c === 0 ? 0.1 : -0.1));
    const wav = await mixAudio(
      [
        { buffer: mono, gain: 2 },
        { buffer: stereo, gain: 1 },
      ],
      1.25,
    );
    expect(wav.length).toBe(44 + 240000);
    const v = new DataView(wav.buffer);
    expect([v.getUint16(22, true), v.getUint32(24, true)]).toEqual([2, 48000]);
    const s = samples(wav);
    expect(Math.abs(s[2000] - Math.trunc(0.6 * 32767))).toBeLessThan(40);
    expect(Math.abs(s[2001] - Math.trunc(0.4 * 32767))).toBeLessThan(40);
  });

  it('should start each track at the offset and leave tracks shorter than it silent', async () => {
    // The first track steps from 0.1 to 0.3 at 3.5 s; the second lasts 2 s.
    const stepped = buffer(48000, 1, 5, (_c, i) => (i < 3.5 * 48000 ? 0.1 : 0.3));
    const short = buffer(48000, 1, 2, () => 0.5);
    const s = samples(
      await mixAudio(
        [
          { buffer: stepped, gain: 1 },
          { buffer: short, gain: 1 },
        ],
        1,
        3.5,
      ),
    );
    expect(s.length).toBe(96000);
    expect(Math.abs(s[100] - Math.trunc(0.3 * 32767))).toBeLessThan(40);
    expect(Math.abs(s[90000] - Math.trunc(0.3 * 32767))).toBeLessThan(40);
  });

  it('should make at least one frame of silence without tracks', async () => {
    expect(samples(await mixAudio([], 0))).toEqual(new Int16Array([0, 0]));
  });
});
