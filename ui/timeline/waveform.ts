// Waveform columns: for each pixel column the smallest and largest sample of its share of the
// track. An hour of sound holds some 170 million samples, so whole blocks are read from
// summaries of per-block extremes made once per sound (blocks of 64 samples, and of 1024 made
// from those); only the partial blocks at a column's ends are read sample by sample, which
// gives exactly the extremes of the raw samples.

/** Samples per fine summary block. */
export const waveformBlock = 64;
/** Fine blocks per coarse block. */
const coarseFactor = 16;

interface Extremes {
  min: Float32Array;
  max: Float32Array;
}

/** Minimum and maximum of every fine and every coarse block of a channel. */
export interface WaveformSummary {
  fine: Extremes;
  coarse: Extremes;
}

const summaries = new WeakMap<Float32Array, WaveformSummary>();

// Extremes of groups of `size` values of (lo, hi) arrays.
function reduce(lo: Float32Array, hi: Float32Array, size: number): Extremes {
  const count = Math.ceil(lo.length / size);
  const min = new Float32Array(count);
  const max = new Float32Array(count);
  for (let b = 0; b < count; b += 1) {
    const end = Math.min(lo.length, (b + 1) * size);
    let l = Infinity;
    let h = -Infinity;
    for (let i = b * size; i < end; i += 1) {
      if (lo[i] < l) l = lo[i];
      if (hi[i] > h) h = hi[i];
    }
    min[b] = l;
    max[b] = h;
  }
  return { min, max };
}

/** The block summaries of a channel, made on first need and kept while the samples live. */
export function waveformSummary(samples: Float32Array): WaveformSummary {
  const known = summaries.get(samples);
  if (known) return known;
  const fine = reduce(samples, samples, waveformBlock);
  const made = { fine, coarse: reduce(fine.min, fine.max, coarseFactor) };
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
  const summary = n > waveformBlock * coarseFactor ? waveformSummary(samples) : null;
  let lo = Infinity;
  let hi = -Infinity;
  const scan = (values: Float32Array, a: number, b: number) => {
    for (let i = a; i < b; i += 1) {
      const v = values[i];
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  };
  const scanBlocks = (level: Extremes, a: number, b: number) => {
    for (let i = a; i < b; i += 1) {
      if (level.min[i] < lo) lo = level.min[i];
      if (level.max[i] > hi) hi = level.max[i];
    }
  };
  for (let c = first; c < last; c += 1) {
    const [from, to] = columnRange(c, columns, n);
    lo = Infinity;
    hi = -Infinity;
    const f0 = Math.ceil(from / waveformBlock);
    const f1 = Math.floor(to / waveformBlock);
    if (summary && f1 > f0) {
      scan(samples, from, f0 * waveformBlock);
      const c0 = Math.ceil(f0 / coarseFactor);
      const c1 = Math.floor(f1 / coarseFactor);
      if (c1 > c0) {
        scanBlocks(summary.fine, f0, c0 * coarseFactor);
        scanBlocks(summary.coarse, c0, c1);
        scanBlocks(summary.fine, c1 * coarseFactor, f1);
      } else {
        scanBlocks(summary.fine, f0, f1);
      }
      scan(samples, f1 * waveformBlock, to);
    } else {
      scan(samples, from, to);
    }
    const k = (c - first) * 2;
    out[k] = from < to ? lo : 0;
    out[k + 1] = from < to ? hi : 0;
  }
  return out;
}
