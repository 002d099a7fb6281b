// A digest of every layer's pixels, read back from the raster store, so that a test can
// compare what was drawn before a save with what a reopened project holds.

import { context2d } from './canvas';
import type { PageRasterStore } from './rasterStore';
import type { Project } from './records';

/** One layer's pixels in short: an FNV-1a hash of where the ink lies and its alpha (and colour where opaque), and the count of pixels with ink. */
export interface LayerDigest {
  hash: string;
  inked: number;
}

// Rows read per call, which bounds the memory a full page's read-back takes at once.
const stripRows = 256;

/** The digest of every layer, keyed "page id/layer id", in page and layer order. */
export async function layerDigests(
  project: Project,
  store: Pick<PageRasterStore, 'getLayerCanvas'>,
): Promise<Record<string, LayerDigest>> {
  const digests: Record<string, LayerDigest> = {};
  for (const page of project.sheet.pages) {
    for (const layer of page.layers) {
      const canvas = await store.getLayerCanvas(page.id, layer.id);
      const ctx = context2d(canvas);
      let hash = 0x811c9dc5;
      let inked = 0;
      for (let y = 0; y < canvas.height; y += stripRows) {
        const rows = Math.min(stripRows, canvas.height - y);
        const data = ctx.getImageData(0, y, canvas.width, rows).data;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i + 3] === 0) continue;
          inked += 1;
          const alpha = data[i + 3];
          // The canvas keeps partly transparent colour premultiplied, so a PNG round trip may move
          // it by a step; only the alpha of every pixel and the colour of opaque ones must survive.
          const colour = alpha === 255 ? (data[i] << 16) | (data[i + 1] << 8) | data[i + 2] : 0;
          hash = Math.imul(hash ^ (y * canvas.width + i / 4), 0x01000193);
          hash = Math.imul(hash ^ ((colour << 8) | alpha), 0x01000193);
        }
      }
      digests[`${page.id}/${layer.id}`] = { hash: (hash >>> 0).toString(16).padStart(8, '0'), inked };
    }
  }
  return digests;
}
