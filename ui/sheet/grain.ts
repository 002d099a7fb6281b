// The pencil's paper grain: one 128 × 128 tile of black pixels with random alpha, made once
// per process and repeated from the canvas origin so the grain stays fixed on the page.

import { context2d, createCanvas } from '../model/canvas';

/** Side of the grain tile in px. */
export const grainTileSize = 128;

/** The alpha of one grain pixel for a uniform random number r in [0, 1). */
export function grainAlpha(r: number): number {
  return r < 0.3 ? Math.floor(60 + r * 400) : 255;
}

let tile: HTMLCanvasElement | null = null;

/** The grain as a repeating pattern for the context. */
export function grainPattern(ctx: CanvasRenderingContext2D): CanvasPattern {
  if (!tile) {
    tile = createCanvas(grainTileSize, grainTileSize);
    const tctx = context2d(tile);
    const image = tctx.createImageData(grainTileSize, grainTileSize);
    for (let i = 0; i < image.data.length; i += 4) image.data[i + 3] = grainAlpha(Math.random());
    tctx.putImageData(image, 0, 0);
  }
  const pattern = ctx.createPattern(tile, 'repeat');
  if (!pattern) throw new Error('2d context unavailable');
  return pattern;
}
