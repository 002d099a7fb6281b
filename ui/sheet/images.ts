// Pictures on the sheet: the process-wide image cache, loading, fitting inside a cell and
// drawing a cut's reference image.

import type { Cut } from '../model/records';
import type { Rect } from '../model/rects';

const images = new Map<string, HTMLImageElement>();

/** The loaded image for a source, or null while it loads (onLoad is called once when it has). */
export function cachedImage(src: string, onLoad: () => void): HTMLImageElement | null {
  let img = images.get(src);
  if (img && img.complete && img.naturalWidth > 0) return img;
  if (!img) {
    img = new Image();
    img.decoding = 'async';
    img.addEventListener('load', () => onLoad(), { once: true });
    img.src = src;
    images.set(src, img);
  }
  return null;
}

/** The loaded image element; rejects when it cannot be decoded. */
export function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error(`cannot load image: ${src.slice(0, 64)}`));
    img.src = src;
  });
}

/** A w × h picture scaled as large as fits in rect, aspect kept, centred. */
export function fitContain(w: number, h: number, rect: Rect): Rect {
  const s = Math.min(rect.w / w, rect.h / h);
  const fw = w * s;
  const fh = h * s;
  return { x: rect.x + (rect.w - fw) / 2, y: rect.y + (rect.h - fh) / 2, w: fw, h: fh };
}

/** A cut's reference image fitted in rect, clipped to it, at its opacity (default 50 %). */
export function drawRefImage(ctx: CanvasRenderingContext2D, cut: Cut, rect: Rect, onLoad: () => void): void {
  const opacity = cut.refOpacity ?? 50;
  if (!cut.refImage || opacity <= 0) return;
  const img = cachedImage(cut.refImage, onLoad);
  if (!img) return;
  const fit = fitContain(img.naturalWidth, img.naturalHeight, rect);
  ctx.save();
  ctx.beginPath();
  ctx.rect(rect.x, rect.y, rect.w, rect.h);
  ctx.clip();
  ctx.globalAlpha = opacity / 100;
  ctx.drawImage(img, fit.x, fit.y, fit.w, fit.h);
  ctx.restore();
}
