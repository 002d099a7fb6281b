import { describe, expect, it } from 'vitest';
import type { VideoCut, VideoProject } from '../model/timelineRecords';
import {
  clipToRange,
  cutTimeBlocks,
  dataUrlPayload,
  evenFrameSize,
  hudDate,
  hudInfo,
} from './animaticTiming';

function videoProject(fps: number, cuts: Partial<VideoCut>[]): VideoProject {
  return {
    name: 'P',
    aspectRatio: '16:9',
    canvasWidth: 2014,
    canvasHeight: 1133,
    fps,
    showSound: true,
    createdAt: '2026-01-01T00:00:00Z',
    cuts: cuts.map((c, i) => ({ id: `c${i}`, cutNo: i + 1, status: 'TODO', ...c })),
  };
}

// 48 frames, untimed, 2.5 s at 24 fps.
const threeCuts = videoProject(24, [{ start: 0, end: 47 }, {}, { durationSec: 2.5 }]);

describe('cutTimeBlocks', () => {
  it('should lay cuts end to end, giving untimed cuts 2 s and empty cuts nothing', () => {
    expect(cutTimeBlocks(threeCuts)).toEqual({
      blocks: [
        { cutIndex: 0, startSec: 0, sec: 2 },
        { cutIndex: 1, startSec: 2, sec: 2 },
        { cutIndex: 2, startSec: 4, sec: 2.5 },
      ],
      totalSec: 6.5,
    });
    const empty = cutTimeBlocks(
      videoProject(24, [
        { durationSec: 0 },
        { start: 10, end: 9 },
        { start: 10, end: 5 },
        { durationSec: 1 },
      ]),
    );
    expect(empty.blocks.map((b) => [b.startSec, b.sec])).toEqual([
      [0, 0],
      [0, 0],
      [0, 0],
      [0, 1],
    ]);
    expect(empty.totalSec).toBe(1);
  });
});

describe('clipToRange', () => {
  const { blocks, totalSec } = cutTimeBlocks(threeCuts);
  it.each([
    [
      'no range',
      null,
      0,
      6.5,
      [
        [0, 0, 2],
        [1, 2, 4],
        [2, 4, 6.5],
      ],
    ],
    [
      'In 3, Out 5',
      { inSec: 3, outSec: 5 },
      3,
      5,
      [
        [1, 3, 4],
        [2, 4, 5],
      ],
    ],
    ['Out before In', { inSec: 5, outSec: 3 }, 5, 5, []],
    ['only an Out point', { outSec: 2 }, 0, 2, [[0, 0, 2]]],
    [
      'ends beyond the time line',
      { inSec: -4, outSec: 99 },
      0,
      6.5,
      [
        [0, 0, 2],
        [1, 2, 4],
        [2, 4, 6.5],
      ],
    ],
    ['In point past the end', { inSec: 10 }, 6.5, 6.5, []],
  ])('%s', (_name, inOut, r0, r1, segs) => {
    const clipped = clipToRange(blocks, totalSec, inOut);
    expect([clipped.r0, clipped.r1]).toEqual([r0, r1]);
    expect(clipped.segs.map((s) => [s.cutIndex, s.start, s.end])).toEqual(segs);
  });

  it('should leave out cuts of zero length', () => {
    const b = cutTimeBlocks(
      videoProject(24, [{ durationSec: 1 }, { start: 10, end: 9 }, { durationSec: 1 }]),
    );
    expect(clipToRange(b.blocks, b.totalSec, undefined).segs.map((s) => s.cutIndex)).toEqual([0, 2]);
  });
});

describe('HUD texts and sizes', () => {
  it('should write the local date with an English weekday', () => {
    expect(hudDate(new Date(2026, 1, 1, 12))).toBe('2026-02-01 Sun');
    expect(hudDate(new Date(2026, 11, 31, 12))).toBe('2026-12-31 Thu');
  });

  it('should take the frame rate from the project unless one is given', () => {
    const vp = { ...threeCuts, creatorName: 'A' };
    expect(hudInfo(vp, 3, 4)).toEqual({
      projectName: 'P',
      fps: 24,
      sec: 4,
      cutNo: 3,
      creatorName: 'A',
      machineName: '',
    });
    expect(hudInfo(vp, 3, 4, 30).fps).toBe(30);
  });

  it.each([
    [1920, 1920, 1080],
    [1280, 1280, 720],
    [2014, 2014, 1134],
    [1, 2, 2],
    [7681, 7682, 4322],
  ])('evenFrameSize of 2014 × 1133 at %s is %s × %s', (width, w, h) => {
    expect(evenFrameSize({ w: 2014, h: 1133 }, width)).toEqual({ w, h });
  });

  it('should take the payload after the first comma of a data URL', () => {
    expect(dataUrlPayload('data:image/png;base64,QUJD')).toBe('QUJD');
    expect(dataUrlPayload('QUJD')).toBe('QUJD');
    expect(dataUrlPayload('data:text/plain,a,b')).toBe('a,b');
  });
});
