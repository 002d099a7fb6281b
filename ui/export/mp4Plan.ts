// What the MP4 export tells the encoder and reads back from it: the concat list of the frame
// pictures, the command-line arguments, and the positions in its log lines.

import type { ExportSegment } from './animaticTiming';

/** The bit rate in Mbit/s when the options carry none. */
export const defaultBitrateMbps = 20;

/** The encoder's file name of the frame picture of segment i. */
export function frameFileName(i: number): string {
  return `f${i}.png`;
}

/**
 * The concat list: each frame for its segment's duration, the last frame's line once more
 * without a duration so that its duration is honoured. Lines end with LF.
 */
export function concatList(segs: readonly Pick<ExportSegment, 'start' | 'end'>[]): string {
  const lines = ['ffconcat version 1.0'];
  segs.forEach((seg, i) => {
    lines.push(`file '${frameFileName(i)}'`, `duration ${(seg.end - seg.start).toFixed(3)}`);
  });
  if (segs.length > 0) lines.push(`file '${frameFileName(segs.length - 1)}'`);
  return lines.map((line) => `${line}\n`).join('');
}

/** The encoder's arguments: H.264 at a constant bit rate, AAC sound when there is a mix. */
export function encoderArgs(fps: number, mbps: number, withAudio: boolean): string[] {
  // JavaScript writes numbers in their shortest decimal form: 23.976, 30, 2.5.
  const args = ['-f', 'concat', '-safe', '0', '-i', 'list.txt'];
  if (withAudio) args.push('-i', 'audio.wav');
  args.push(
    '-vf',
    `scale=trunc(iw/2)*2:trunc(ih/2)*2,fps=${fps},format=yuv420p`,
    '-c:v',
    'libx264',
    '-preset',
    'veryfast',
    '-pix_fmt',
    'yuv420p',
    '-b:v',
    `${mbps}M`,
    '-maxrate',
    `${mbps}M`,
    '-bufsize',
    `${2 * mbps}M`,
  );
  if (withAudio) args.push('-c:a', 'aac', '-b:a', '192k', '-shortest');
  args.push('out.mp4');
  return args;
}

const timePattern = /time=(\d+):(\d+):(\d+(?:\.\d+)?)/;

/** The position in seconds of an encoder log line's "time=hh:mm:ss.xx", or null. */
export function logTimeSeconds(message: string): number | null {
  const m = timePattern.exec(message);
  if (!m) return null;
  return Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]);
}

/** The index of the first segment ending after `position`; the last one when none does. */
export function segmentAt(segs: readonly Pick<ExportSegment, 'end'>[], position: number): number {
  const i = segs.findIndex((seg) => seg.end > position);
  return i < 0 ? segs.length - 1 : i;
}

/** The encoding's shown ratio: reports clamped to 0..1, never going back, non-finite ones ignored. */
export class EncodeProgress {
  ratio = 0;

  /** Takes a report; answers whether the shown ratio changed. */
  report(value: number): boolean {
    if (!Number.isFinite(value)) return false;
    const next = Math.max(this.ratio, Math.min(1, Math.max(0, value)));
    if (next === this.ratio) return false;
    this.ratio = next;
    return true;
  }
}
