// The small statistics and native baselines the benchmarks of the real program share.

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

/** One frame at 60 Hz, in milliseconds. */
export const FRAME_MS = 1000 / 60;

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const min = (values) => Math.min(...values);
export const max = (values) => Math.max(...values);

/** A one-thread native libpng decode of the pictures, the median of three runs, in milliseconds. */
export function nativeDecodeMs(files) {
  const decoder = join(process.env.MINIMAL_WEBVIEW_BIN, '..', 'bench_png_decode');
  return Number(/median ([\d.]+)/.exec(execFileSync(decoder, ['3', ...files], { encoding: 'utf8' }))[1]);
}
