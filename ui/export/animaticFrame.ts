// One picture of the animatic: a cut's layers on white at the frame size, with the optional
// burned-in HUD. One frame is rendered per cut, never per video frame.

import { t } from '../i18n/language';
import { createCanvas, releaseCanvas } from '../model/canvas';
import { loadImage } from '../sheet/images';
import type { VideoCut } from '../model/timelineRecords';
import { videoCutLabel, videoCutLayers } from '../timeline/videoCut';
import { hudDate, type HudInfo } from './animaticTiming';
import { hudTimecode } from '../timeline/timeFormat';

/** The cut's frame as a PNG data URL, `scale` times the picture size, HUD drawn when given. */
export async function renderVideoFrame(
  cut: VideoCut,
  canvasWidth: number,
  canvasHeight: number,
  scale: number,
  hud?: HudInfo | null,
): Promise<string> {
  const canvas = createCanvas(Math.round(canvasWidth * scale), Math.round(canvasHeight * scale));
  try {
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    if (!ctx) throw new Error(t('export.errCanvas2d'));
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    for (const layer of videoCutLayers(cut)) {
      if (!layer.visible || !layer.data) continue;
      const img = await loadImage(layer.data);
      ctx.globalAlpha = layer.opacity / 100;
      ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
      ctx.globalAlpha = 1;
    }
    if (hud) drawHud(ctx, canvas.width, canvas.height, hud);
    return canvas.toDataURL('image/png');
  } finally {
    releaseCanvas(canvas);
  }
}

/** The HUD's font size and margin for a frame height. */
export function hudMetrics(height: number): { size: number; margin: number } {
  return { size: Math.max(11, Math.round(height * 0.024)), margin: Math.round(height * 0.018) };
}

/** The HUD's texts in the order they are drawn, each with its place. */
export function hudItems(
  hud: HudInfo,
  date: string = hudDate(),
): { text: string; x: 'left' | 'centre' | 'right'; y: 'top' | 'bottom' }[] {
  const frames = String(Math.round(hud.sec * hud.fps)).padStart(6, '0');
  const items: { text: string; x: 'left' | 'centre' | 'right'; y: 'top' | 'bottom' }[] = [
    { text: `TC/Fm: ${hudTimecode(hud.sec, hud.fps)}/${frames}`, x: 'left', y: 'top' },
    { text: `${Math.round(hud.fps)}fps`, x: 'centre', y: 'top' },
    { text: `${hud.projectName} │ ${videoCutLabel(hud.cutNo)}`, x: 'centre', y: 'top' },
    { text: date, x: 'right', y: 'top' },
  ];
  if (hud.creatorName) items.push({ text: hud.creatorName, x: 'centre', y: 'bottom' });
  if (hud.machineName) items.push({ text: hud.machineName, x: 'right', y: 'bottom' });
  return items;
}

/** A text on a translucent black box, placed by its top-left corner. */
function drawHudLabel(ctx: CanvasRenderingContext2D, text: string, x: number, y: number, size: number): void {
  const w = ctx.measureText(text).width;
  ctx.fillStyle = 'rgba(0, 0, 0, 0.4)';
  ctx.fillRect(x - 3, y - 2, w + 6, size + 4);
  ctx.fillStyle = '#ffffff';
  ctx.fillText(text, x, y);
}

/** Draws the time code, frame rate, project and cut, date, creator and machine over a frame. */
export function drawHud(ctx: CanvasRenderingContext2D, width: number, height: number, hud: HudInfo): void {
  const { size, margin } = hudMetrics(height);
  ctx.save();
  ctx.font = `${size}px ui-monospace, "Cascadia Code", monospace`;
  ctx.textBaseline = 'top';
  const items = hudItems(hud);
  // The frame rate and the project line sit together as one centred group.
  const [fpsItem, titleItem] = [items[1], items[2]];
  const w1 = ctx.measureText(fpsItem.text).width;
  const w2 = ctx.measureText(titleItem.text).width;
  const gap = Math.round(2 * size);
  const groupX = (width - (w1 + gap + w2)) / 2;
  drawHudLabel(ctx, fpsItem.text, groupX, margin, size);
  drawHudLabel(ctx, titleItem.text, groupX + w1 + gap, margin, size);
  for (const item of items) {
    if (item === fpsItem || item === titleItem) continue;
    const w = ctx.measureText(item.text).width;
    const x = item.x === 'left' ? margin : item.x === 'right' ? width - margin - w : (width - w) / 2;
    const y = item.y === 'top' ? margin : height - margin - size;
    drawHudLabel(ctx, item.text, x, y, size);
  }
  ctx.restore();
}
