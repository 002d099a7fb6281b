import { describe, expect, it } from 'vitest';
import { concatList, EncodeProgress, encoderArgs, logTimeSeconds, segmentAt } from './mp4Plan';

describe('the encoder plan', () => {
  it('should list every frame with its duration and the last one once more', () => {
    expect(
      concatList([
        { start: 0, end: 2 },
        { start: 2, end: 4.5 },
      ]),
    ).toBe(
      "ffconcat version 1.0\nfile 'f0.png'\nduration 2.000\nfile 'f1.png'\nduration 2.500\nfile 'f1.png'\n",
    );
    expect(concatList([{ start: 3, end: 3.0416666 }])).toContain('duration 0.042\n');
  });

  it('should write rates in their shortest form and add sound arguments only with sound', () => {
    expect(encoderArgs(23.976, 2.5, false).join(' ')).toBe(
      '-f concat -safe 0 -i list.txt -vf scale=trunc(iw/2)*2:trunc(ih/2)*2,fps=23.976,format=yuv420p ' +
        '-c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 2.5M -maxrate 2.5M -bufsize 5M out.mp4',
    );
    expect(encoderArgs(30, 20, true).join(' ')).toBe(
      '-f concat -safe 0 -i list.txt -i audio.wav -vf scale=trunc(iw/2)*2:trunc(ih/2)*2,fps=30,format=yuv420p ' +
        '-c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 20M -maxrate 20M -bufsize 40M -c:a aac -b:a 192k -shortest out.mp4',
    );
  });

  it.each([
    ['frame=  120 fps= 30 q=-1.0 size=  256kB time=00:01:02.50 bitrate=', 62.5],
    ['size=0kB time=01:00:00 bitrate=N/A', 3600],
    ['time=-577014:32:22.77', null],
    ['Press [q] to stop', null],
  ])('reads the position of %j', (line, sec) => {
    expect(logTimeSeconds(line)).toBe(sec);
  });

  it('should pick the segment that ends after a position, else the last', () => {
    const segs = [{ end: 2 }, { end: 4 }, { end: 6.5 }];
    expect([0, 1.99, 2, 5, 6.5, 99].map((p) => segmentAt(segs, p))).toEqual([0, 0, 1, 2, 2, 2]);
  });

  it('should only let the shown ratio grow, clamped, ignoring values that are not finite', () => {
    const p = new EncodeProgress();
    const shown = [0.2, NaN, 0.1, Infinity, -Infinity, 1.7, 0.5].map((v) => (p.report(v), p.ratio));
    expect(shown).toEqual([0.2, 0.2, 0.2, 0.2, 0.2, 1, 1]);
  });
});
