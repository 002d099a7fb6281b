import { describe, expect, test } from 'vitest';
import { createAudioEngine } from './audioEngine';

// A mono 16-bit PCM WAV of a 440 Hz sine, header written field by field.
function sineWav(samples: number, rate: number): Uint8Array<ArrayBuffer> {
  const out = new DataView(new ArrayBuffer(44 + samples * 2));
  const text = (at: number, s: string) => [...s].forEach((c, i) => out.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  out.setUint32(4, 36 + samples * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  out.setUint32(16, 16, true);
  out.setUint16(20, 1, true); // PCM
  out.setUint16(22, 1, true); // channels
  out.setUint32(24, rate, true);
  out.setUint32(28, rate * 2, true);
  out.setUint16(32, 2, true);
  out.setUint16(34, 16, true);
  text(36, 'data');
  out.setUint32(40, samples * 2, true);
  for (let i = 0; i < samples; i += 1) out.setInt16(44 + i * 2, Math.round(Math.sin((2 * Math.PI * 440 * i) / rate) * 12000), true);
  return new Uint8Array(out.buffer);
}

describe('the audio engine', () => {
  test('decodes real files, keeps their exact bytes and their order, and clears', async () => {
    const engine = createAudioEngine();
    const wav = sineWav(800, 8000);
    const first = await engine.addFile(new File([wav], 'Tone.wav', { type: 'audio/wav' }));
    expect(first).toMatchObject({ fileName: 'Tone.wav', channels: 1, muted: false, gainDb: 0 });
    expect(first.durationSec).toBeCloseTo(0.1, 2);
    await engine.addBytes('b', 'Loud.wav', wav, true, 40);
    expect(engine.getTracks().map((track) => [track.id, track.muted, track.gainDb])).toEqual([
      [first.id, false, 0],
      ['b', true, 24],
    ]);
    expect(engine.getBytes(first.id)).toEqual(wav);
    expect(engine.getBytes('b')).toEqual(wav);
    expect(engine.getBuffer('b')!.getChannelData(0).some((v) => Math.abs(v) > 0.3)).toBe(true);
    engine.clearTracks();
    expect(engine.getTracks()).toEqual([]);
    expect(engine.getBytes('b')).toBeNull();
    expect(engine.getBuffer('b')).toBeNull();
  });

  test('a file that is no sound fails and leaves no track', async () => {
    const engine = createAudioEngine();
    await expect(engine.addBytes('x', 'notes.wav', new TextEncoder().encode('not a sound at all'))).rejects.toBeDefined();
    expect(engine.getTracks()).toEqual([]);
    expect(engine.getBytes('x')).toBeNull();
  });
});
