// Sound files written sample by sample for the page tests: a PCM WAV header is a few fixed
// fields, so a test can make exactly the signal it measures.

/** A 16-bit PCM WAV of a sine at `peak` (0..1) of full scale, on every channel. */
export function sineWav(opts: {
  seconds: number;
  rate: number;
  channels?: number;
  hz?: number;
  peak?: number;
}): Uint8Array<ArrayBuffer> {
  const { seconds, rate, channels = 1, hz = 440, peak = 0.5 } = opts;
  const frames = Math.round(seconds * rate);
  const bytes = frames * channels * 2;
  const out = new DataView(new ArrayBuffer(44 + bytes));
  const text = (at: number, s: string) => [...s].forEach((c, i) => out.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  out.setUint32(4, 36 + bytes, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  out.setUint32(16, 16, true);
  out.setUint16(20, 1, true); // PCM
  out.setUint16(22, channels, true);
  out.setUint32(24, rate, true);
  out.setUint32(28, rate * channels * 2, true);
  out.setUint16(32, channels * 2, true);
  out.setUint16(34, 16, true);
  text(36, 'data');
  out.setUint32(40, bytes, true);
  for (let i = 0; i < frames; i += 1) {
    const v = Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * peak * 32767);
    for (let c = 0; c < channels; c += 1) out.setInt16(44 + (i * channels + c) * 2, v, true);
  }
  return new Uint8Array(out.buffer);
}
