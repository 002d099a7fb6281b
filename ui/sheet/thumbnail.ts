// Small pictures of a page for the page strip. A plain scaled drawing samples a few source
// pixels per thumbnail pixel, so thin pen lines fall between the samples and vanish; here
// every thumbnail pixel takes the most opaque pixel of the area it covers.

/** RGBA pixels with their size, as a canvas gives them. */
export interface Pixels {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

/** The pixels scaled down to w × h, each target pixel the most opaque source pixel of its area. */
export function maxAlphaDownscale(src: Pixels, w: number, h: number): Uint8ClampedArray<ArrayBuffer> {
  const out = new Uint8ClampedArray(w * h * 4);
  const best = new Int32Array(w * h).fill(-1);
  const bestAlpha = new Uint8Array(w * h);
  const column = new Int32Array(src.width);
  for (let x = 0; x < src.width; x++) column[x] = Math.min(w - 1, Math.floor((x * w) / src.width));
  for (let y = 0; y < src.height; y++) {
    const row = Math.min(h - 1, Math.floor((y * h) / src.height)) * w;
    let i = y * src.width * 4;
    for (let x = 0; x < src.width; x++, i += 4) {
      const alpha = src.data[i + 3];
      const t = row + column[x];
      if (alpha > bestAlpha[t]) {
        bestAlpha[t] = alpha;
        best[t] = i;
      }
    }
  }
  for (let t = 0; t < w * h; t++) {
    const i = best[t];
    if (i >= 0) out.set(src.data.subarray(i, i + 4), t * 4);
  }
  return out;
}
