import { describe, expect, test } from 'vitest';
import { columnRange, waveformColumns } from './waveform';

// The columns by the plain rule, read sample by sample.
function plain(samples: Float32Array, columns: number): number[] {
  const out: number[] = [];
  for (let c = 0; c < columns; c += 1) {
    const [from, to] = columnRange(c, columns, samples.length);
    const part = [...samples.subarray(from, to)];
    out.push(part.length ? Math.min(...part) : 0, part.length ? Math.max(...part) : 0);
  }
  return out;
}

describe('waveform columns', () => {
  test('match the plain rule sample for sample, whole blocks read from the summary', () => {
    let seed = 7;
    const samples = Float32Array.from({ length: 50_000 }, () => {
      seed = (seed * 16807) % 2147483647;
      return (seed / 2147483647) * 2 - 1;
    });
    for (const columns of [3, 97, 1000, 49_999]) {
      expect([...waveformColumns(samples, columns, 0, columns)]).toEqual(plain(samples, columns));
    }
    // A window of columns is the same as that part of all columns.
    expect([...waveformColumns(samples, 1000, 400, 410)]).toEqual(plain(samples, 1000).slice(800, 820));
  });

  test('columns with no samples read 0 and 0', () => {
    const samples = Float32Array.of(0.5, -0.25);
    expect([...waveformColumns(samples, 4, 0, 4)]).toEqual([0, 0, 0.5, 0.5, 0, 0, -0.25, -0.25]);
  });
});
