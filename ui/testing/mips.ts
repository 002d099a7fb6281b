// A layer's mip as one canvas of the whole mip's size, for tests that read mip pixels by place.

import { context2d, createCanvas } from '../model/canvas';
import type { LayerMip, PageRasterStore } from '../model/rasterStore';

/** The mip drawn at its place into a transparent canvas the size of the store's whole mip. */
export function wholeMip(store: Pick<PageRasterStore, 'mipSize'>, mip: LayerMip): HTMLCanvasElement {
  const canvas = createCanvas(store.mipSize.w, store.mipSize.h);
  if (mip.canvas.width > 0 && mip.canvas.height > 0) context2d(canvas).drawImage(mip.canvas, mip.x, mip.y);
  return canvas;
}
