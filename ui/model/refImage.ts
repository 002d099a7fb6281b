// Reference images are kept as PNG or JPEG data URLs of at most 8192 px on the longer
// side, so that every renderer, the PDF writer and the saved files can read them.

import { context2d, createCanvas, releaseCanvas } from './canvas';

/** The longest side of a reference image that is kept as it is. */
export const refImageMaxSide = 8192;

/** The media type of a data URL in lower case; "" when the text is not one. */
export function dataUrlMime(dataUrl: string): string {
  const m = /^data:([^;,]*)[;,]/.exec(dataUrl);
  return m ? m[1].toLowerCase() : '';
}

async function decodeDataUrl(dataUrl: string): Promise<HTMLImageElement> {
  const img = new Image();
  img.src = dataUrl;
  await img.decode();
  return img;
}

/**
 * A PNG or JPEG of at most 8192 px on its longer side answers unchanged; any other
 * picture is redrawn, scaled down to that limit when larger, and answered as PNG.
 */
export async function normalizeRefImage(dataUrl: string): Promise<string> {
  const img = await decodeDataUrl(dataUrl);
  const w = img.naturalWidth;
  const h = img.naturalHeight;
  if (w === 0 || h === 0) throw new Error('empty image');
  const longer = Math.max(w, h);
  const mime = dataUrlMime(dataUrl);
  if (longer <= refImageMaxSide && (mime === 'image/png' || mime === 'image/jpeg')) return dataUrl;
  const scale = longer <= refImageMaxSide ? 1 : refImageMaxSide / longer;
  const canvas = createCanvas(Math.max(1, Math.round(w * scale)), Math.max(1, Math.round(h * scale)));
  try {
    const ctx = context2d(canvas);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL('image/png');
  } finally {
    releaseCanvas(canvas);
  }
}

/** The name the cut edits use for the same normalisation. */
export const prepareRefImage = normalizeRefImage;
