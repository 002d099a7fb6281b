// Small pictures of a page for the page strip. A plain scaled drawing samples a few source
// pixels per thumbnail pixel, so thin pen lines fall between the samples and vanish; here
// every thumbnail pixel takes the most opaque pixel of the area it covers.

/** RGBA pixels with their size, as a canvas gives them. */
export interface Pixels {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

/**
 * The reduction of a picture to w × h, fed a band of its rows at a time (so that a big picture
 * is read and reduced in short steps); `out` holds the thumbnail once every row was given.
 */
export class MaxAlphaReduction {
  readonly out: Uint8ClampedArray<ArrayBuffer>;
  private readonly bestAlpha: Uint8Array;
  private readonly column: Int32Array;

  constructor(
    width: number,
    private readonly height: number,
    private readonly w: number,
    private readonly h: number,
  ) {
    this.out = new Uint8ClampedArray(w * h * 4);
    this.bestAlpha = new Uint8Array(w * h);
    this.column = new Int32Array(width);
    for (let x = 0; x < width; x++) this.column[x] = Math.min(w - 1, Math.floor((x * w) / width));
  }

  /**
   * Takes the band's rows as the picture's rows from `top` on, its columns from `left` on;
   * what no band gives stays transparent.
   */
  add(band: Pixels, top: number, left = 0): void {
    const { out, bestAlpha, column, w, h } = this;
    for (let y = 0; y < band.height; y++) {
      const row = Math.min(h - 1, Math.floor(((top + y) * h) / this.height)) * w;
      let i = y * band.width * 4;
      for (let x = 0; x < band.width; x++, i += 4) {
        const alpha = band.data[i + 3];
        const t = row + column[left + x];
        // The first of the most opaque pixels of the area wins.
        if (alpha > bestAlpha[t]) {
          bestAlpha[t] = alpha;
          out.set(band.data.subarray(i, i + 4), t * 4);
        }
      }
    }
  }
}

/** The pixels scaled down to w × h, each target pixel the most opaque source pixel of its area. */
export function maxAlphaDownscale(src: Pixels, w: number, h: number): Uint8ClampedArray<ArrayBuffer> {
  const reduction = new MaxAlphaReduction(src.width, src.height, w, h);
  reduction.add(src, 0);
  return reduction.out;
}
