import { describe, expect, test } from 'vitest';
import { createAudioEngine } from './audioEngine';
import { sineWav } from '../testing/testSounds';

// Polls a condition with a generous deadline; playback runs on real clocks.
async function until(what: string, ok: () => boolean, ms = 30_000): Promise<void> {
  const end = performance.now() + ms;
  while (!ok()) {
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

describe('the audio engine in a real page', () => {
  test('decodes real files, keeps their exact bytes and their order, and clears', async () => {
    const engine = createAudioEngine();
    const wav = sineWav({ seconds: 0.1, rate: 8000, peak: 0.37 });
    const first = await engine.addFile(new File([wav], 'Tone.wav', { type: 'audio/wav' }));
    expect(first).toMatchObject({ fileName: 'Tone.wav', channels: 1, muted: false, gainDb: 0 });
    expect(first.durationSec).toBeCloseTo(0.1, 2);
    await engine.addBytes('b', 'Loud.wav', wav, true, 40);
    expect(engine.getTracks().map((track) => [track.id, track.muted, track.gainDb])).toEqual([
      [first.id, false, 0],
      ['b', true, 24],
    ]);
    expect(engine.getBytes(first.id)).toEqual(wav);
    expect(
      engine
        .getBuffer('b')!
        .getChannelData(0)
        .some((v) => Math.abs(v) > 0.3),
    ).toBe(true);
    engine.clearTracks();
    expect(engine.getTracks()).toEqual([]);
    expect(engine.getBytes('b')).toBeNull();
    expect(engine.getBuffer('b')).toBeNull();
  });

  test('a file that is no sound fails and leaves no track', async () => {
    const engine = createAudioEngine();
    await expect(
      engine.addBytes('x', 'notes.wav', new TextEncoder().encode('not a sound at all')),
    ).rejects.toBeDefined();
    expect(engine.getTracks()).toEqual([]);
  });

  test('the level of a full-scale sine reads about 1 while it plays, and the playhead runs on the audio clock', async () => {
    const engine = createAudioEngine();
    await engine.addBytes(
      'sine',
      'sine.wav',
      sineWav({ seconds: 20, rate: 48000, channels: 2, hz: 441, peak: 1 }),
    );
    expect(engine.readLevels()).toEqual([0, 0]);
    engine.play();
    let levels: [number, number] = [0, 0];
    await until('the meters to see the sine', () => {
      levels = engine.readLevels();
      return levels[0] > 0.9 && levels[1] > 0.9;
    });
    expect(levels[0]).toBeLessThan(1.05);
    expect(levels[1]).toBeLessThan(1.05);
    await until('the playhead to move', () => engine.playhead.get() > 0.2);
    engine.stop();
    expect(engine.getState().isPlaying).toBe(false);
  });

  test('a project without sound plays 0 to 10 s on the page clock', async () => {
    const engine = createAudioEngine();
    engine.setFallbackDuration(10);
    const seen: number[] = [];
    engine.playhead.subscribe(() => seen.push(engine.playhead.get()));
    engine.play();
    await until('the end', () => !engine.getState().isPlaying, 60_000);
    expect(engine.playhead.get()).toBe(10);
    expect(seen.length).toBeGreaterThan(2);
    expect(seen.every((v, i) => i === 0 || v >= seen[i - 1])).toBe(true);
  });
});
