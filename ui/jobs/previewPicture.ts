// The job view's preview picture: a canvas reduced to a small JPEG on white, so a job can
// hand over its full-size pictures without the view holding them.

import { context2d, createCanvas, releaseCanvas } from '../model/canvas';

/** The widest preview picture, in pixels. */
export const previewMaxWidth = 480;

/** A JPEG data URL (quality 0.8) of the canvas at most 480 px wide; null for an empty canvas or without a 2D context. */
export function previewDataUrl(canvas: HTMLCanvasElement): string | null {
  if (canvas.width === 0 || canvas.height === 0) return null;
  const w = Math.min(previewMaxWidth, canvas.width);
  const h = Math.max(1, Math.round((w * canvas.height) / canvas.width));
  const small = createCanvas(w, h);
  try {
    const ctx = context2d(small);
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, w, h);
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(canvas, 0, 0, w, h);
    return small.toDataURL('image/jpeg', 0.8);
  } catch {
    return null;
  } finally {
    releaseCanvas(small);
  }
}
