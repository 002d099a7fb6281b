// A cut's picture: the ink of its page's visible layers inside the picture cell of its row,
// over its reference image, on white. The PNG export, the animatic, the After Effects
// hand-off and the PDF's ink pictures all draw through here.

import { canvasToPngBlob, context2d, createCanvas, releaseCanvas } from '../model/canvas';
import { jp5Geometry, toPixelRect, type Rect } from '../model/geometry';
import type { PageRasterStore } from '../model/rasterStore';
import type { Cut, Page, Project } from '../model/records';
import { fitContain, loadImage } from '../sheet/images';
import { exportText } from '../jobs/jobTexts';
import { pictureSize } from '../timeline/videoProject';

/** The store's calls a picture needs. */
export type PictureStore = Pick<PageRasterStore, 'getLayerCanvas' | 'isLayerBlank'>;

/** The picture cell of a row (0-4) in page pixels. */
export function pictureCellPx(project: Project, row: number): Rect {
  return toPixelRect(jp5Geometry(project.aspectRatio).cell(row, 'picture'), project.resolutionK);
}

/** The natural size of every cut picture of the project: the picture cell of row 0. */
export { pictureSize };

/**
 * Draws the page's visible, non-blank layers, each cut to `src` (page pixels) and scaled into
 * `dst`, at the layer's opacity. The canvas is fetched before the blank test, so a page moved
 * out of memory is brought back first.
 */
export async function drawCutLayers(
  ctx: CanvasRenderingContext2D,
  store: PictureStore,
  page: Page,
  src: Rect,
  dst: Rect,
): Promise<void> {
  for (const layer of page.layers) {
    if (!layer.visible) continue;
    const canvas = await store.getLayerCanvas(page.id, layer.id);
    if (store.isLayerBlank(page.id, layer.id)) continue;
    ctx.globalAlpha = layer.opacity / 100;
    ctx.drawImage(canvas, src.x, src.y, src.w, src.h, dst.x, dst.y, dst.w, dst.h);
    ctx.globalAlpha = 1;
  }
}

/** The cut's picture, `width` px wide (default its natural width); the caller releases it. */
export async function renderCutPicture(
  store: PictureStore,
  project: Project,
  cut: Cut,
  width?: number,
): Promise<HTMLCanvasElement> {
  const page = project.sheet.pages.find((p) => p.id === cut.pageId);
  if (!page) throw new Error(exportText('errCutPage', { id: cut.id }));
  const src = pictureCellPx(project, cut.row);
  const natural = pictureSize(project);
  const w = Math.round(width ?? natural.w);
  const h = Math.round((w * natural.h) / natural.w);
  const canvas = createCanvas(w, h);
  try {
    const ctx = context2d(canvas);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, w, h);
    const whole = { x: 0, y: 0, w, h };
    const opacity = cut.refOpacity ?? 50;
    if (cut.refImage && opacity > 0) {
      const img = await loadImage(cut.refImage).catch(() => null);
      if (img && img.naturalWidth > 0) {
        const fit = fitContain(img.naturalWidth, img.naturalHeight, whole);
        ctx.globalAlpha = opacity / 100;
        ctx.drawImage(img, fit.x, fit.y, fit.w, fit.h);
        ctx.globalAlpha = 1;
      }
    }
    await drawCutLayers(ctx, store, page, src, whole);
    return canvas;
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
}

/**
 * Every cut's picture at `width`, encoded as `mime` data URLs by cut id. Cuts are taken page
 * by page, so each page is brought into memory once however its cuts are ordered.
 */
export async function renderCutPictures(
  store: PictureStore,
  project: Project,
  width: number,
  mime: string,
  onProgress: (ratio: number) => void,
): Promise<Map<string, string>> {
  const ordered = [...project.cuts].sort((a, b) => (a.pageId < b.pageId ? -1 : a.pageId > b.pageId ? 1 : 0));
  const pictures = new Map<string, string>();
  const total = Math.max(1, ordered.length);
  for (const cut of ordered) {
    const canvas = await renderCutPicture(store, project, cut, width);
    try {
      pictures.set(cut.id, canvas.toDataURL(mime));
    } finally {
      releaseCanvas(canvas);
    }
    onProgress(pictures.size / total);
  }
  return pictures;
}

/** The canvas as PNG bytes; rejects with "toBlob failed" when the encoder yields nothing. */
export async function canvasToPngBytes(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  const blob = await canvasToPngBlob(canvas);
  return new Uint8Array(await blob.arrayBuffer());
}
