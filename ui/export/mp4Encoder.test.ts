import { describe, expect, it } from 'vitest';
import { isEncoderCrash } from './mp4Encoder';

describe('isEncoderCrash', () => {
  it.each([
    // The engine's traps, as the worker passes them on (text) and as thrown in the page.
    ['RuntimeError: Out of bounds memory access (evaluating \'Module["_ffmpeg"](…)\')', true],
    ['RuntimeError: Unreachable code should not be executed', true],
    [new WebAssembly.RuntimeError('memory access out of bounds'), true],
    ['RuntimeError: Aborted(). Build with -sASSERTIONS for more info.', true],
    // Memory running out, a stop and the encoder's own answers are no breakdown.
    ['RuntimeError: Out of memory', false],
    [new RangeError('Array buffer allocation failed'), false],
    ['called FFmpeg.terminate()', false],
    [new Error('ffmpeg exited with an error (code 1)'), false],
  ])('%s: %s', (reason, crash) => {
    expect(isEncoderCrash(reason)).toBe(crash);
  });
});
