// A cut's picture as the exports and the timeline's previews show it: white, the reference
// image fitted whole, then the visible layers of the cut's page cut out at its picture cell.

import { createCanvas } from '../model/canvas';
import { jp5Geometry, toPixelRect } from '../model/geometry';
import type { PageRasterStore } from '../model/rasterStore';
import type { Cut, Project } from '../model/records';
import { fitContain, loadImage } from '../sheet/images';
import { pictureSize } from './videoProject';

/** What rendering reads of the raster store. */
export type PictureSource = Pick<PageRasterStore, 'hasLayer' | 'isLayerBlank' | 'getLayerCanvas'>;

/** Failure of a cut whose page is gone. */
export class CutPageError extends Error {
  readonly code = 'export.errCutPage';
  constructor(cutId: string) {
    super(`the page of cut ${cutId} does not exist`);
    this.name = 'CutPageError';
  }
}

/** The cut's picture at `width` px (default: the picture's own width); may make pages live. */
export async function renderCutPicture(
  store: PictureSource,
  project: Project,
  cut: Cut,
  width?: number,
): Promise<HTMLCanvasElement> {
  const page = project.sheet.pages.find((p) => p.id === cut.pageId);
  if (!page) throw new CutPageError(cut.id);
  const size = pictureSize(project);
  const w = Math.max(1, Math.round(width ?? size.w));
  const h = Math.max(1, Math.round((w * size.h) / size.w));
  const canvas = createCanvas(w, h);
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('2d context unavailable');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, w, h);
  const refOpacity = cut.refOpacity ?? 50;
  if (cut.refImage && refOpacity > 0) {
    const img = await loadImage(cut.refImage);
    const fit = fitContain(img.naturalWidth, img.naturalHeight, { x: 0, y: 0, w, h });
    ctx.globalAlpha = refOpacity / 100;
    ctx.drawImage(img, fit.x, fit.y, fit.w, fit.h);
    ctx.globalAlpha = 1;
  }
  const cell = toPixelRect(jp5Geometry(project.aspectRatio).cell(cut.row, 'picture'), project.resolutionK);
  for (const layer of page.layers) {
    if (!layer.visible || !store.hasLayer(page.id, layer.id) || store.isLayerBlank(page.id, layer.id)) continue;
    const source = await store.getLayerCanvas(page.id, layer.id);
    ctx.globalAlpha = layer.opacity / 100;
    ctx.drawImage(source, cell.x, cell.y, cell.w, cell.h, 0, 0, w, h);
  }
  ctx.globalAlpha = 1;
  return canvas;
}
