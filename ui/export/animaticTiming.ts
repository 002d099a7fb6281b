// The animatic's time line: each cut's place in seconds, the part of it inside the export
// range, the HUD texts and the even frame size of the video. No DOM here; the frame pictures
// are drawn in animaticFrame.ts.

import type { InOut, VideoProject } from '../model/timelineRecords';
import { videoCutDuration } from '../timeline/videoCut';

/** Seconds given to a cut that has no duration at all. */
export const untimedCutSec = 2;

/** A picture size in pixels. */
export interface PixelSize {
  w: number;
  h: number;
}

/** One cut on the animatic's time line, in seconds. */
export interface TimeBlock {
  cutIndex: number;
  startSec: number;
  sec: number;
}

/** The part of one cut inside the export range, in seconds of the whole time line. */
export interface ExportSegment {
  cutIndex: number;
  start: number;
  end: number;
}

/** What the HUD shows over one frame. */
export interface HudInfo {
  projectName: string;
  fps: number;
  sec: number;
  cutNo: number;
  creatorName: string;
  machineName: string;
}

/** Every cut's place on the time line, one after another from 0. */
export function cutTimeBlocks(videoProject: VideoProject): { blocks: TimeBlock[]; totalSec: number } {
  let running = 0;
  const blocks = videoProject.cuts.map((cut, cutIndex) => {
    const duration = videoCutDuration(cut, videoProject.fps);
    // An end before the start would pull the following cuts back in time: it counts as empty.
    const sec = duration ? Math.max(0, duration.seconds) : untimedCutSec;
    const block = { cutIndex, startSec: running, sec };
    running += sec;
    return block;
  });
  return { blocks, totalSec: running };
}

/** The export range [r0, r1] and the part of every cut that lies inside it. */
export function clipToRange(
  blocks: readonly TimeBlock[],
  totalSec: number,
  inOut: InOut | null | undefined,
): { r0: number; r1: number; segs: ExportSegment[] } {
  const inSec = inOut?.inSec ?? 0;
  const outSec = inOut?.outSec ?? totalSec;
  const r0 = Math.min(totalSec, Math.max(0, inSec));
  const r1 = Math.max(r0, Math.min(totalSec, outSec));
  const segs: ExportSegment[] = [];
  for (const block of blocks) {
    const start = Math.max(block.startSec, r0);
    const end = Math.min(block.startSec + block.sec, r1);
    if (end - start > 1e-6) segs.push({ cutIndex: block.cutIndex, start, end });
  }
  return { r0, r1, segs };
}

/** The HUD texts of one frame; the frame rate defaults to the project's. */
export function hudInfo(videoProject: VideoProject, cutNo: number, sec: number, fps?: number): HudInfo {
  return {
    projectName: videoProject.name,
    fps: fps ?? videoProject.fps,
    sec,
    cutNo,
    creatorName: videoProject.creatorName ?? '',
    machineName: videoProject.machineName ?? '',
  };
}

const two = (n: number) => String(n).padStart(2, '0');

/** The weekday names of the HUD's date, in English whatever the UI language. */
export const weekdayNames = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'] as const;

/** The local date as yyyy-mm-dd Ddd. */
export function hudDate(date: Date = new Date()): string {
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ${weekdayNames[date.getDay()]}`;
}

/** The video frame size for a wanted width: both sides even, at least 2. */
export function evenFrameSize(size: PixelSize, width: number): PixelSize {
  const w = Math.max(2, Math.round(width / 2) * 2);
  const h = Math.max(2, Math.round((w * size.h) / size.w / 2) * 2);
  return { w, h };
}

/** The text after a data URL's first ","; the whole text when there is none. */
export function dataUrlPayload(dataUrl: string): string {
  const comma = dataUrl.indexOf(',');
  return comma < 0 ? dataUrl : dataUrl.slice(comma + 1);
}
