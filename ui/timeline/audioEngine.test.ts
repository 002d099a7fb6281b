import { describe, expect, test } from 'vitest';
import {
  clampGainDb,
  createAudioEngine,
  dbToGain,
  StaleAudioError,
  trackGain,
  type DecodedSound,
} from './audioEngine';
import type { AudioOutput } from './audioOutput';

// A page clock whose frames run only when the test says so.
function fakeClock() {
  let now = 0;
  let next = 1;
  const frames = new Map<number, () => void>();
  return {
    now: () => now,
    requestFrame(callback: () => void) {
      frames.set(next, callback);
      return next++;
    },
    cancelFrame: (handle: number) => void frames.delete(handle),
    /** Moves the clock on and runs the frames that were waiting. */
    advance(ms: number) {
      now += ms;
      const due = [...frames.values()];
      frames.clear();
      due.forEach((run) => run());
    },
    pending: () => frames.size,
  };
}

interface FakeSource {
  buffer: DecodedSound | null;
  offset: number | null;
  stopped: boolean;
  gain: { gain: { value: number } };
}

// An output that records the sources it is asked to play; its clock is set by the test.
function fakeOutput() {
  const sources: FakeSource[] = [];
  const context = {
    currentTime: 0,
    resume: () => Promise.resolve(),
    createGain() {
      const node = { gain: { value: 1 }, connect: () => undefined, disconnect: () => undefined };
      return node;
    },
    createBufferSource() {
      const source: FakeSource & Record<string, unknown> = {
        buffer: null,
        offset: null,
        stopped: false,
        gain: { gain: { value: NaN } },
        onended: null,
        connect(node: FakeSource['gain']) {
          source.gain = node;
        },
        disconnect: () => undefined,
        start(_when: number, offset: number) {
          source.offset = offset;
        },
        stop() {
          source.stopped = true;
        },
      };
      sources.push(source);
      return source;
    },
  };
  const output = {
    context,
    master: {},
    analysers: [],
    samples: new Float32Array(0),
  } as unknown as AudioOutput;
  return { output: () => output, context, sources, playing: () => sources.filter((s) => !s.stopped) };
}

const sound = (duration: number): DecodedSound => ({
  duration,
  sampleRate: 8000,
  numberOfChannels: 1,
  length: Math.round(duration * 8000),
  getChannelData: () => new Float32Array(Math.round(duration * 8000)),
});

// A decoder that reads the length in seconds from the first byte.
const decode = async (bytes: ArrayBuffer) => sound(new Uint8Array(bytes)[0]);
const secs = (n: number) => Uint8Array.of(n);

function setup() {
  const clock = fakeClock();
  const out = fakeOutput();
  const engine = createAudioEngine({ decode, clock, output: out.output });
  return { clock, out, engine };
}

describe('gain functions', () => {
  test.each([
    [30, 24],
    [-30, -24],
    [3.14159, 3.14],
    [-0.001, 0],
    [Number.NaN, 0],
  ])('clampGainDb(%s) is %s', (db, expected) => {
    expect(clampGainDb(db)).toBe(expected);
  });

  test('dbToGain and trackGain', () => {
    expect(dbToGain(0)).toBe(1);
    expect(dbToGain(-6)).toBeCloseTo(0.501, 3);
    expect(dbToGain(20)).toBeCloseTo(10, 10);
    expect(trackGain({ muted: true, gainDb: 12 })).toBe(0);
    expect(trackGain({ muted: false, gainDb: -20 })).toBeCloseTo(0.1, 10);
  });
});

describe('the playhead without sound', () => {
  test('plays on the page clock and stops at exactly the fallback length', () => {
    const { clock, engine } = setup();
    engine.play();
    expect(engine.getState().isPlaying).toBe(false); // no length yet
    engine.setFallbackDuration(12);
    engine.play();
    expect(engine.getState().isPlaying).toBe(true);
    clock.advance(5000);
    expect(engine.playhead.get()).toBeCloseTo(5, 6);
    clock.advance(7500);
    expect(engine.playhead.get()).toBe(12);
    expect(engine.getState().isPlaying).toBe(false);
    expect(clock.pending()).toBe(0);
    // At the end, play starts 1 ms before the end and stops at once.
    engine.play();
    clock.advance(16);
    expect(engine.playhead.get()).toBe(12);
    expect(engine.getState().isPlaying).toBe(false);
  });

  test.each([
    [-3, 0],
    [4.5, 4.5],
    [99, 10],
    [Number.NaN, 0],
  ])('seek(%s) puts the playhead at %s', (to, at) => {
    const { engine } = setup();
    engine.setFallbackDuration(10);
    engine.seek(5);
    engine.seek(to);
    expect(engine.playhead.get()).toBe(at);
  });

  test('playhead subscribers hear only real changes', () => {
    const { engine } = setup();
    engine.setFallbackDuration(10);
    let calls = 0;
    const off = engine.playhead.subscribe(() => (calls += 1));
    engine.seek(2);
    engine.seek(2);
    off();
    engine.seek(3);
    expect(calls).toBe(1);
  });
});

describe('playback of tracks', () => {
  test('seek while playing restarts every source at the new place; seek while stopped only moves', async () => {
    const { out, engine } = setup();
    await engine.addBytes('a', 'a.wav', secs(30));
    await engine.addBytes('b', 'b.wav', secs(20));
    engine.seek(3);
    expect(out.sources).toHaveLength(0);
    engine.play();
    expect(out.playing().map((s) => s.offset)).toEqual([3, 3]);
    engine.seek(12);
    expect(out.playing().map((s) => s.offset)).toEqual([12, 12]);
    expect(out.sources.filter((s) => s.stopped)).toHaveLength(2);
    engine.stop();
    expect(out.playing()).toEqual([]);
    expect(engine.playhead.get()).toBe(12);
  });

  test('a track shorter than the start stays silent while the playhead runs on', async () => {
    const { clock, out, engine } = setup();
    await engine.addBytes('short', 's.wav', secs(5));
    engine.setFallbackDuration(20);
    engine.seek(8);
    engine.play();
    expect(out.sources).toHaveLength(0);
    out.context.currentTime = 12;
    clock.advance(16);
    expect(engine.playhead.get()).toBe(20);
    expect(engine.getState().isPlaying).toBe(false);
  });

  test('without an audio output the tracks play silently on the page clock', async () => {
    const clock = fakeClock();
    const engine = createAudioEngine({
      decode,
      clock,
      output: () => {
        throw new Error('no audio output');
      },
    });
    await engine.addBytes('a', 'a.wav', secs(10));
    engine.play();
    clock.advance(2000);
    expect(engine.playhead.get()).toBeCloseTo(2, 9);
    expect(engine.readLevels()).toEqual([0, 0]);
  });

  test('the audio clock drives the playhead while there is sound', async () => {
    const { clock, out, engine } = setup();
    await engine.addBytes('a', 'a.wav', secs(10));
    out.context.currentTime = 100;
    engine.play();
    out.context.currentTime = 102.5;
    clock.advance(1); // the page clock barely moved
    expect(engine.playhead.get()).toBeCloseTo(2.5, 9);
  });

  test('mute and gain reach a playing source at once; equal gains change nothing', async () => {
    const { out, engine } = setup();
    await engine.addBytes('a', 'a.wav', secs(10), false, 6);
    engine.play();
    const [voice] = out.playing();
    expect(voice.gain.gain.value).toBeCloseTo(dbToGain(6), 10);
    engine.toggleMute('a');
    expect(voice.gain.gain.value).toBe(0);
    expect(out.playing()).toHaveLength(1);
    engine.toggleMute('a');
    const before = engine.getState().version;
    engine.setGainDb('a', 30);
    expect(engine.getTracks()[0].gainDb).toBe(24);
    expect(voice.gain.gain.value).toBeCloseTo(dbToGain(24), 10);
    engine.setGainDb('a', 24.001);
    engine.setGainDb('missing', 3);
    engine.toggleMute('missing');
    expect(engine.getState().version).toBe(before + 1);
  });

  test('removing a track stops only its source', async () => {
    const { out, engine } = setup();
    await engine.addBytes('a', 'a.wav', secs(10));
    await engine.addBytes('b', 'b.wav', secs(30));
    engine.play();
    engine.removeTrack('b');
    expect(out.playing()).toHaveLength(1);
    expect(engine.getState()).toMatchObject({ isPlaying: true, trackCount: 1, durationSec: 10 });
  });

  test('clearTracks during playback stops it and leaves the playhead', async () => {
    const { clock, out, engine } = setup();
    await engine.addBytes('a', 'a.wav', secs(10));
    engine.play();
    out.context.currentTime = 4;
    clock.advance(16);
    engine.clearTracks();
    expect(engine.getState()).toMatchObject({ isPlaying: false, hasAudio: false, trackCount: 0 });
    expect(out.playing()).toEqual([]);
    expect(engine.playhead.get()).toBe(4);
  });
});

describe('the track list', () => {
  test('addBytes with a known id replaces the track and moves it to the end', async () => {
    const { engine } = setup();
    await engine.addBytes('a', 'a.wav', secs(1));
    await engine.addBytes('b', 'b.wav', secs(2));
    await engine.addBytes('a', 'a2.wav', secs(3), true, 3.14159);
    expect(engine.getTracks().map((t) => [t.id, t.fileName, t.muted, t.gainDb])).toEqual([
      ['b', 'b.wav', false, 0],
      ['a', 'a2.wav', true, 3.14],
    ]);
    expect(engine.getState().durationSec).toBe(3);
  });

  test('a decode that finishes after clearTracks is dropped; overlapping additions both land', async () => {
    let release: (s: DecodedSound) => void = () => undefined;
    const slow = () => new Promise<DecodedSound>((resolve) => (release = resolve));
    const engine = createAudioEngine({ decode: slow, clock: fakeClock(), output: fakeOutput().output });
    const stale = engine.addBytes('old', 'old.wav', secs(4));
    engine.clearTracks();
    release(sound(4));
    await expect(stale).rejects.toBeInstanceOf(StaleAudioError);
    expect(engine.getTracks()).toEqual([]);

    const first = engine.addBytes('x', 'x.wav', secs(1));
    const releaseFirst = release;
    const second = engine.addBytes('y', 'y.wav', secs(1));
    release(sound(2));
    releaseFirst(sound(1));
    await Promise.all([first, second]);
    expect(engine.getTracks().map((t) => t.id)).toEqual(['y', 'x']);
  });

  test('levels read [0, 0] before there is an output', () => {
    expect(setup().engine.readLevels()).toEqual([0, 0]);
  });
});
