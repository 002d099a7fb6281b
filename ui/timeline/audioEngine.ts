// The decoded sound of the open project: one engine per editing session, holding each track's
// file bytes exactly as loaded (saves copy them into the project folder) next to the decoded
// samples. Playback, mixing and meters build on this later; nothing here makes a sound.

/** A track as the engine holds it. */
export interface EngineAudioTrack {
  id: string;
  fileName: string;
  durationSec: number;
  sampleRate: number;
  channels: number;
  muted: boolean;
  /** Always set, -24 to 24. */
  gainDb: number;
}

/** Turns a sound file's bytes into samples; fails for bytes that are no sound it can read. */
export type AudioDecoder = (bytes: ArrayBuffer) => Promise<AudioBuffer>;

/** A file as the chooser or a drop hands it over. */
export type AudioFileSource = Pick<Blob, 'arrayBuffer'> & { name: string };

/** The decoded sound of one editing session. */
export interface AudioEngine {
  /** Decodes the file into a new track (with a new id). */
  addFile(file: AudioFileSource): Promise<EngineAudioTrack>;
  /** Decodes the bytes into a track with that id, replacing a track of the same id. */
  addBytes(id: string, fileName: string, bytes: Uint8Array, muted?: boolean, gainDb?: number): Promise<EngineAudioTrack>;
  clearTracks(): void;
  /** The file's bytes exactly as they were loaded; null for a track the engine does not hold. */
  getBytes(id: string): Uint8Array | null;
  /** The tracks in the order they were added. */
  getTracks(): EngineAudioTrack[];
  getBuffer(id: string): AudioBuffer | null;
}

export const minGainDb = -24;
export const maxGainDb = 24;

/** A gain in dB within the tracks' range; anything not a number is 0. */
export function clampGainDb(db: number | undefined): number {
  if (typeof db !== 'number' || !Number.isFinite(db)) return 0;
  return Math.min(maxGainDb, Math.max(minGainDb, db));
}

/** The amplitude factor of a gain in dB. */
export function dbToGain(db: number): number {
  return 10 ** (db / 20);
}

// Decoding needs a context but no output device: an offline context never opens one and
// needs no user gesture. Made on first use, so an engine costs nothing until sound arrives.
let offline: OfflineAudioContext | null = null;
const browserDecoder: AudioDecoder = (bytes) => {
  offline ??= new OfflineAudioContext(1, 1, 48000);
  return offline.decodeAudioData(bytes);
};

interface Loaded {
  track: EngineAudioTrack;
  bytes: Uint8Array;
  buffer: AudioBuffer;
}

/** A new, empty engine; `decode` replaces the browser's decoder (tests without Web Audio). */
export function createAudioEngine(decode: AudioDecoder = browserDecoder): AudioEngine {
  const tracks = new Map<string, Loaded>();

  const load = async (id: string, fileName: string, bytes: Uint8Array, muted: boolean, gainDb: number) => {
    const kept = new Uint8Array(bytes);
    // The decoder takes its buffer over (detaches it), so it gets a copy of its own.
    const buffer = await decode(kept.slice().buffer);
    const track: EngineAudioTrack = {
      id,
      fileName,
      durationSec: Math.max(0, buffer.duration),
      sampleRate: buffer.sampleRate,
      channels: buffer.numberOfChannels,
      muted,
      gainDb: clampGainDb(gainDb),
    };
    tracks.set(id, { track, bytes: kept, buffer });
    return { ...track };
  };

  return {
    addFile: async (file) => load(crypto.randomUUID(), file.name, new Uint8Array(await file.arrayBuffer()), false, 0),
    addBytes: (id, fileName, bytes, muted = false, gainDb = 0) => load(id, fileName, bytes, muted === true, gainDb),
    clearTracks: () => tracks.clear(),
    getBytes: (id) => tracks.get(id)?.bytes ?? null,
    getTracks: () => [...tracks.values()].map(({ track }) => ({ ...track })),
    getBuffer: (id) => tracks.get(id)?.buffer ?? null,
  };
}
