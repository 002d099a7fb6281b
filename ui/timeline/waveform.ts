// Waveform columns: for each pixel column the smallest and largest sample of its share of the
// track. An hour of sound holds some 170 million samples, so whole blocks are read from a
// summary of per-block extremes made once per sound; only the partial blocks at a column's
// ends are read sample by sample, which gives exactly the extremes of the raw samples.

/** Samples per summary block. */
export const waveformBlock = 256;

/** Minimum and maximum of every block of a channel. */
export interface WaveformSummary {
  min: Float32Array;
  max: Float32Array;
}

const summaries = new WeakMap<Float32Array, WaveformSummary>();

/** The block summary of a channel, made on first need and kept while the samples live. */
export function waveformSummary(samples: Float32Array): WaveformSummary {
  const known = summaries.get(samples);
  if (known) return known;
  const count = Math.ceil(samples.length / waveformBlock);
  const min = new Float32Array(count);
  const max = new Float32Array(count);
  for (let b = 0; b < count; b += 1) {
    const end = Math.min(samples.length, (b + 1) * waveformBlock);
    let lo = Infinity;
    let hi = -Infinity;
    for (let i = b * waveformBlock; i < end; i += 1) {
      const v = samples[i];
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    min[b] = lo;
    max[b] = hi;
  }
  const made = { min, max };
  summaries.set(samples, made);
  return made;
}

/** The sample range [from, to) of column c of `columns` over n samples. */
export function columnRange(c: number, columns: number, n: number): [number, number] {
  return [Math.floor((c / columns) * n), Math.min(n, Math.floor(((c + 1) / columns) * n))];
}

/**
 * Extremes of columns `first` to `last` − 1 of `columns`, as pairs (min, max) in `out`;
 * 0 and 0 for a column whose range is empty.
 */
export function waveformColumns(
  samples: Float32Array,
  columns: number,
  first: number,
  last: number,
  out: Float32Array = new Float32Array(Math.max(0, last - first) * 2),
): Float32Array {
  const n = samples.length;
  const summary = n > waveformBlock * 4 ? waveformSummary(samples) : null;
  for (let c = first; c < last; c += 1) {
    const [from, to] = columnRange(c, columns, n);
    let lo = Infinity;
    let hi = -Infinity;
    const scan = (a: number, b: number) => {
      for (let i = a; i < b; i += 1) {
        const v = samples[i];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
    };
    const blockFrom = Math.ceil(from / waveformBlock);
    const blockTo = Math.floor(to / waveformBlock);
    if (summary && blockTo > blockFrom) {
      scan(from, blockFrom * waveformBlock);
      for (let b = blockFrom; b < blockTo; b += 1) {
        if (summary.min[b] < lo) lo = summary.min[b];
        if (summary.max[b] > hi) hi = summary.max[b];
      }
      scan(blockTo * waveformBlock, to);
    } else {
      scan(from, to);
    }
    const k = (c - first) * 2;
    out[k] = from < to ? lo : 0;
    out[k + 1] = from < to ? hi : 0;
  }
  return out;
}
