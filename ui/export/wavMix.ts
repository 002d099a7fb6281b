// The animatic's sound: the unmuted tracks mixed offline into 48 kHz stereo and written as a
// 16-bit PCM WAV file for the video encoder.

import type { DecodedSound } from '../timeline/audioEngine';

/** The mix's sample rate. */
export const mixSampleRate = 48000;

/** One track of the mix: its decoded sound and its linear gain. */
export interface MixTrack {
  buffer: DecodedSound;
  gain: number;
}

// The engine's decoded sound is an AudioBuffer in the web view; other holders are copied.
function asAudioBuffer(sound: DecodedSound): AudioBuffer {
  if (sound instanceof AudioBuffer) return sound;
  const copy = new AudioBuffer({
    numberOfChannels: sound.numberOfChannels,
    length: sound.length,
    sampleRate: sound.sampleRate,
  });
  for (let c = 0; c < sound.numberOfChannels; c += 1) copy.copyToChannel(sound.getChannelData(c), c);
  return copy;
}

/** The samples of an audio buffer as a RIFF/WAVE file, 16-bit PCM, channels interleaved. */
export function encodeWav(audioBuffer: DecodedSound): Uint8Array {
  const channels = audioBuffer.numberOfChannels;
  const frames = audioBuffer.length;
  const dataSize = frames * channels * 2;
  const bytes = new Uint8Array(44 + dataSize);
  const view = new DataView(bytes.buffer);
  const ascii = (offset: number, text: string) => {
    for (let i = 0; i < text.length; i += 1) bytes[offset + i] = text.charCodeAt(i);
  };
  ascii(0, 'RIFF');
  view.setUint32(4, 36 + dataSize, true);
  ascii(8, 'WAVE');
  ascii(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, audioBuffer.sampleRate, true);
  view.setUint32(28, audioBuffer.sampleRate * channels * 2, true);
  view.setUint16(32, channels * 2, true);
  view.setUint16(34, 16, true);
  ascii(36, 'data');
  view.setUint32(40, dataSize, true);
  for (let c = 0; c < channels; c += 1) {
    const samples = audioBuffer.getChannelData(c);
    for (let i = 0, at = 44 + c * 2; i < frames; i += 1, at += channels * 2) {
      const x = samples[i] < -1 ? -1 : samples[i] > 1 ? 1 : samples[i];
      // Truncated toward zero; NaN becomes 0.
      view.setInt16(at, Math.trunc(x < 0 ? x * 32768 : x * 32767) || 0, true);
    }
  }
  return bytes;
}

/**
 * The tracks summed at their gains into `seconds` of 48 kHz stereo, each from `offset` seconds
 * into its sound; a track shorter than the offset stays silent. No normalisation, no limiter.
 */
export async function mixAudio(
  tracks: readonly MixTrack[],
  seconds: number,
  offset = 0,
): Promise<Uint8Array> {
  const frames = Math.max(1, Math.ceil(seconds * mixSampleRate));
  const context = new OfflineAudioContext(2, frames, mixSampleRate);
  for (const track of tracks) {
    if (!(offset < track.buffer.duration) || track.buffer.length === 0) continue;
    const source = context.createBufferSource();
    source.buffer = asAudioBuffer(track.buffer);
    const gain = context.createGain();
    gain.gain.value = track.gain;
    source.connect(gain).connect(context.destination);
    source.start(0, offset);
  }
  return encodeWav(await context.startRendering());
}
