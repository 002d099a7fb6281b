// The decoded sound of the open project and the timeline's one clock. Each track keeps the
// file's bytes exactly as loaded (saves and the hand-off copy them, never re-encode) beside its
// decoded samples; all tracks play together from one playhead, which runs on the audio
// context's clock when there is sound and on the page's monotonic clock when there is none.

import { audioOutput, type AudioOutput } from './audioOutput';

/** A track as the engine reports it. */
export interface EngineAudioTrack {
  id: string;
  fileName: string;
  /** The decoded length in seconds. */
  durationSec: number;
  sampleRate: number;
  channels: number;
  muted: boolean;
  /** Always set, -24 to 24 in steps of 0.01. */
  gainDb: number;
}

/** Decoded sound: what the engine plays and the waveforms and exports read. */
export type DecodedSound = Pick<
  AudioBuffer,
  'duration' | 'sampleRate' | 'numberOfChannels' | 'length' | 'getChannelData'
>;

/** Turns a sound file's bytes into samples; fails for bytes that are no sound it can read. */
export type AudioDecoder = (bytes: ArrayBuffer) => Promise<DecodedSound>;

/** A file as the chooser or a drop hands it over. */
export type AudioFileSource = Pick<Blob, 'arrayBuffer'> & { name: string };

/** The clock of playback without sound and the frame scheduler of the tick. */
export interface EngineClock {
  /** Monotonic milliseconds. */
  now(): number;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
}

/** The published state: a new record whenever one of its values changes. */
export interface AudioEngineState {
  /** Counts changes of the track list and of any track's mute or gain. */
  version: number;
  hasAudio: boolean;
  trackCount: number;
  /** The larger of the longest track and the fallback length. */
  durationSec: number;
  isPlaying: boolean;
}

/** The playhead in seconds; changes reach only its own subscribers. */
export interface Playhead {
  subscribe(listener: () => void): () => void;
  get(): number;
}

/** The decoded sound of one editing session and its playback. */
export interface AudioEngine {
  /** Decodes the file into a new track (new id, not muted, 0 dB). */
  addFile(file: AudioFileSource): Promise<EngineAudioTrack>;
  /** Decodes the bytes into a track with that id at the end of the list, replacing a track of the same id. */
  addBytes(
    id: string,
    fileName: string,
    bytes: Uint8Array,
    muted?: boolean,
    gainDb?: number,
  ): Promise<EngineAudioTrack>;
  /** Stops playback and removes every track; decodes still running are dropped when they finish. */
  clearTracks(): void;
  /** The file's bytes exactly as they were loaded; null for a track the engine does not hold. */
  getBytes(id: string): Uint8Array | null;
  /** The tracks in order. */
  getTracks(): EngineAudioTrack[];
  getBuffer(id: string): DecodedSound | null;
  removeTrack(id: string): void;
  toggleMute(id: string): void;
  setGainDb(id: string, db: number): void;
  /** The peak of the master output's latest samples, left and right; [0, 0] before any playback. */
  readLevels(): [number, number];
  play(): void;
  stop(): void;
  togglePlay(): void;
  seek(seconds: number): void;
  /** The playable length when the sound is shorter (or absent); the timeline sets it. */
  setFallbackDuration(seconds: number): void;
  playhead: Playhead;
  getState(): AudioEngineState;
  /** Registers a listener of state changes; returns its removal. */
  subscribe(listener: () => void): () => void;
}

/** Lowest track gain in dB. */
export const gainMinDb = -24;
/** Highest track gain in dB. */
export const gainMaxDb = 24;

/** A gain in dB within the tracks' range, rounded to 0.01 dB; anything not a number is 0. */
export function clampGainDb(db: number | undefined): number {
  if (typeof db !== 'number' || !Number.isFinite(db)) return 0;
  const limited = Math.min(gainMaxDb, Math.max(gainMinDb, db));
  return Math.round(limited * 100) / 100 + 0;
}

/** The amplitude factor of a gain in dB. */
export function dbToGain(db: number): number {
  return 10 ** (db / 20);
}

/** The factor a track plays at: 0 when muted. */
export function trackGain(track: Pick<EngineAudioTrack, 'muted' | 'gainDb'>): number {
  return track.muted ? 0 : dbToGain(track.gainDb);
}

/** A decode was overtaken by `clearTracks`: its sound belongs to a project no longer open. */
export class StaleAudioError extends Error {
  constructor() {
    super('the sound was cleared while it was decoded');
    this.name = 'StaleAudioError';
  }
}

// Decoding needs a context but no output device: an offline context never opens one and needs
// no user gesture. Made on first use, so an engine costs nothing until sound arrives.
let offline: OfflineAudioContext | null = null;
const browserDecoder: AudioDecoder = (bytes) => {
  offline ??= new OfflineAudioContext(1, 1, 48000);
  return offline.decodeAudioData(bytes);
};

const pageClock: EngineClock = {
  now: () => performance.now(),
  requestFrame: (callback) => requestAnimationFrame(() => callback()),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
};

interface Loaded {
  track: EngineAudioTrack;
  bytes: Uint8Array;
  buffer: DecodedSound;
}

interface Voice {
  source: AudioBufferSourceNode;
  gain: GainNode;
}

/** What an engine is built from; tests replace the decoder, the clock and the output. */
export interface AudioEngineOptions {
  decode?: AudioDecoder;
  clock?: EngineClock;
  /** The shared output (context and master chain), made on first need. */
  output?: () => AudioOutput;
}

/** A new, empty engine. */
export function createAudioEngine(decodeOrOptions: AudioDecoder | AudioEngineOptions = {}): AudioEngine {
  const options = typeof decodeOrOptions === 'function' ? { decode: decodeOrOptions } : decodeOrOptions;
  const decode = options.decode ?? browserDecoder;
  const clock = options.clock ?? pageClock;
  const makeOutput = options.output ?? audioOutput;

  let tracks: Loaded[] = [];
  let generation = 0;
  let output: AudioOutput | null = null;
  const voices = new Map<string, Voice>();
  let audioClock = false;
  let origin = 0;
  let startPos = 0;
  let playheadSec = 0;
  const playheadListeners = new Set<() => void>();
  let longest = 0;
  let fallback = 0;
  let frame: number | null = null;
  let state: AudioEngineState = {
    version: 0,
    hasAudio: false,
    trackCount: 0,
    durationSec: 0,
    isPlaying: false,
  };
  const listeners = new Set<() => void>();

  const publish = (patch: Partial<AudioEngineState>) => {
    const next = { ...state, ...patch };
    if (
      next.version === state.version &&
      next.durationSec === state.durationSec &&
      next.isPlaying === state.isPlaying &&
      next.trackCount === state.trackCount
    )
      return;
    state = next;
    for (const listener of [...listeners]) listener();
  };

  const length = () => Math.max(longest, fallback);

  const tracksChanged = () => {
    longest = tracks.reduce((most, loaded) => Math.max(most, loaded.track.durationSec), 0);
    publish({
      version: state.version + 1,
      hasAudio: tracks.length > 0,
      trackCount: tracks.length,
      durationSec: length(),
    });
  };

  const setPlayhead = (sec: number) => {
    if (sec === playheadSec) return;
    playheadSec = sec;
    for (const listener of [...playheadListeners]) listener();
  };

  const silence = (voice: Voice) => {
    voice.source.onended = null;
    try {
      voice.source.stop();
    } catch {
      // A source that never started or already ended has nothing to stop.
    }
    try {
      voice.source.disconnect();
      voice.gain.disconnect();
    } catch {
      // Already disconnected.
    }
  };

  const silenceAll = () => {
    for (const voice of voices.values()) silence(voice);
    voices.clear();
  };

  const cancelFrame = () => {
    if (frame !== null) clock.cancelFrame(frame);
    frame = null;
  };

  const stop = () => {
    cancelFrame();
    silenceAll();
    publish({ isPlaying: false });
  };

  const tick = () => {
    frame = null;
    const elapsed =
      audioClock && output ? output.context.currentTime - origin : (clock.now() - origin) / 1000;
    const position = startPos + elapsed;
    const end = length();
    if (position >= end) {
      setPlayhead(end);
      stop();
      return;
    }
    setPlayhead(position);
    frame = clock.requestFrame(tick);
  };

  const ensureOutput = () => {
    output ??= makeOutput();
    return output;
  };

  const play = () => {
    const end = length();
    if (end <= 0) return;
    silenceAll();
    cancelFrame();
    startPos = Math.min(Math.max(0, playheadSec), end - 0.001);
    let out: AudioOutput | null = null;
    try {
      if (tracks.length > 0) out = ensureOutput();
    } catch {
      // No audio output in this web view: the pictures still play, on the page clock.
    }
    if (out) {
      out.context.resume().catch(() => undefined);
      audioClock = true;
      origin = out.context.currentTime;
      for (const { track, buffer } of tracks) {
        if (!(track.durationSec > startPos)) continue;
        const source = out.context.createBufferSource();
        source.buffer = buffer as AudioBuffer;
        const gain = out.context.createGain();
        gain.gain.value = trackGain(track);
        source.connect(gain);
        gain.connect(out.master);
        source.start(0, startPos);
        const voice = { source, gain };
        voices.set(track.id, voice);
        // A source that ends by itself leaves the map, so removing its track later finds nothing to stop.
        source.onended = () => {
          if (voices.get(track.id) === voice) voices.delete(track.id);
        };
      }
    } else {
      audioClock = false;
      origin = clock.now();
    }
    publish({ isPlaying: true });
    frame = clock.requestFrame(tick);
  };

  // `owned` bytes were read for this track alone and are kept as they are; others are copied.
  const load = async (
    id: string,
    fileName: string,
    bytes: Uint8Array,
    muted: boolean,
    gainDb: number,
    owned = false,
  ) => {
    const started = generation;
    const kept = owned ? bytes : new Uint8Array(bytes);
    // The decoder takes its buffer over (detaches it), so it gets a copy of its own.
    const buffer = await decode(kept.slice().buffer);
    if (started !== generation) throw new StaleAudioError();
    const track: EngineAudioTrack = {
      id,
      fileName,
      durationSec: Math.max(0, buffer.duration),
      sampleRate: buffer.sampleRate,
      channels: buffer.numberOfChannels,
      muted,
      gainDb: clampGainDb(gainDb),
    };
    const replaced = voices.get(id);
    if (replaced) {
      silence(replaced);
      voices.delete(id);
    }
    // Appended as the list is when this decode finishes, so overlapping additions both land.
    tracks = [...tracks.filter((loaded) => loaded.track.id !== id), { track, bytes: kept, buffer }];
    tracksChanged();
    return { ...track };
  };

  const find = (id: string) => tracks.find((loaded) => loaded.track.id === id);

  const retune = (id: string, track: EngineAudioTrack) => {
    const voice = voices.get(id);
    if (voice) voice.gain.gain.value = trackGain(track);
  };

  return {
    addFile: async (file) =>
      load(crypto.randomUUID(), file.name, new Uint8Array(await file.arrayBuffer()), false, 0, true),
    addBytes: (id, fileName, bytes, muted = false, gainDb = 0) =>
      load(id, fileName, bytes, muted === true, gainDb),
    clearTracks() {
      generation += 1;
      stop();
      tracks = [];
      tracksChanged();
    },
    getBytes: (id) => find(id)?.bytes ?? null,
    getTracks: () => tracks.map(({ track }) => ({ ...track })),
    getBuffer: (id) => find(id)?.buffer ?? null,
    removeTrack(id) {
      if (!find(id)) return;
      const voice = voices.get(id);
      if (voice) {
        silence(voice);
        voices.delete(id);
      }
      tracks = tracks.filter((loaded) => loaded.track.id !== id);
      tracksChanged();
    },
    toggleMute(id) {
      const loaded = find(id);
      if (!loaded) return;
      loaded.track = { ...loaded.track, muted: !loaded.track.muted };
      retune(id, loaded.track);
      publish({ version: state.version + 1 });
    },
    setGainDb(id, db) {
      const loaded = find(id);
      const gainDb = clampGainDb(db);
      if (!loaded || loaded.track.gainDb === gainDb) return;
      loaded.track = { ...loaded.track, gainDb };
      retune(id, loaded.track);
      publish({ version: state.version + 1 });
    },
    readLevels() {
      if (!output) return [0, 0];
      const { analysers, samples } = output;
      return analysers.map((analyser) => {
        analyser.getFloatTimeDomainData(samples);
        let peak = 0;
        for (let i = 0; i < samples.length; i += 1) {
          const v = Math.abs(samples[i]);
          if (v > peak) peak = v;
        }
        return peak;
      }) as [number, number];
    },
    play,
    stop,
    togglePlay: () => (state.isPlaying ? stop() : play()),
    seek(seconds) {
      const sec = Number.isFinite(seconds) ? seconds : 0;
      setPlayhead(Math.min(Math.max(0, sec), length()));
      if (state.isPlaying) play();
    },
    setFallbackDuration(seconds) {
      const next = Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
      if (next === fallback) return;
      fallback = next;
      publish({ durationSec: length() });
    },
    playhead: {
      subscribe(listener) {
        playheadListeners.add(listener);
        return () => playheadListeners.delete(listener);
      },
      get: () => playheadSec,
    },
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
