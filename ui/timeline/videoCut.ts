// Per-cut functions over the timeline's view of a project, shared with the video exports.

import { cutDuration, cutLabel, type CutDuration } from '../model/records';
import type { VideoCut, VideoCutLayer } from '../model/timelineRecords';

/** A cut's length by the rule of the document model: start and end win over seconds. */
export function videoCutDuration(
  cut: Pick<VideoCut, 'start' | 'end' | 'durationSec'>,
  fps: number,
): CutDuration | null {
  return cutDuration(cut, fps);
}

/** The cut's layers, or one layer made from its drawing when it has none. */
export function videoCutLayers(cut: VideoCut): VideoCutLayer[] {
  if (cut.layers && cut.layers.length > 0) return cut.layers;
  return [{ id: `${cut.id}-L1`, name: 'Layer 1', visible: true, opacity: 100, data: cut.drawLayer ?? '' }];
}

/** "CUT" and the number with at least three digits. */
export const videoCutLabel = cutLabel;

/** The canvas of a picture with its margin, and where the picture sits in it. */
export interface VideoCanvasSize {
  width: number;
  height: number;
  offsetX: number;
  offsetY: number;
}

/** The size of a cut picture's canvas including the optional margin. */
export function videoCanvasSize(p: {
  canvasWidth: number;
  canvasHeight: number;
  canvasMargin?: number;
}): VideoCanvasSize {
  const m = p.canvasMargin ?? 0;
  return {
    width: Math.round(p.canvasWidth * (1 + 2 * m)),
    height: Math.round(p.canvasHeight * (1 + 2 * m)),
    offsetX: Math.round(p.canvasWidth * m),
    offsetY: Math.round(p.canvasHeight * m),
  };
}
