// Canvas helpers shared by the raster store, the drawing engine, the renderers and the
// exports. Canvases are read back often, so their 2D contexts are made for that.

/** A drawable that `drawImage` accepts. */
export type Drawable = HTMLCanvasElement | ImageBitmap | HTMLImageElement;

/** A new off-screen canvas whose 2D context is made for frequent read-back. */
export function createCanvas(w: number, h: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  canvas.getContext('2d', { willReadFrequently: true });
  return canvas;
}

/** The canvas's 2D context; fails with "2d context unavailable" when there is none. */
export function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('2d context unavailable');
  return ctx;
}

/** Frees a canvas's pixel memory at once by making it 0 × 0; nothing for null. */
export function releaseCanvas(canvas: HTMLCanvasElement | null | undefined): void {
  if (!canvas) return;
  canvas.width = 0;
  canvas.height = 0;
}

/** The canvas as a PNG image; fails with "toBlob failed" when the encoder yields nothing. */
export function canvasToPngBlob(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('toBlob failed'))), 'image/png');
  });
}

/** Whether any pixel of the area has an alpha above 0; reads in strips to bound memory. */
export function areaHasPixels(
  ctx: CanvasRenderingContext2D,
  x: number,
  y: number,
  w: number,
  h: number,
): boolean {
  if (w <= 0 || h <= 0) return false;
  const strip = Math.max(1, Math.floor((1 << 22) / w));
  for (let top = y; top < y + h; top += strip) {
    const rows = Math.min(strip, y + h - top);
    const data = ctx.getImageData(x, top, w, rows).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
  }
  return false;
}

/**
 * Draws the part `src` of a picture onto `dst`, where the picture's pixels from `at` on are
 * those of `canvas` and every pixel outside it is transparent (a mip kept only where it has
 * ink, or with `at` at 0, 0 a whole canvas).
 */
export function drawPart(
  ctx: CanvasRenderingContext2D,
  canvas: HTMLCanvasElement,
  at: { x: number; y: number },
  src: { x: number; y: number; w: number; h: number },
  dst: { x: number; y: number; w: number; h: number },
): void {
  const x0 = Math.max(src.x, at.x);
  const y0 = Math.max(src.y, at.y);
  const x1 = Math.min(src.x + src.w, at.x + canvas.width);
  const y1 = Math.min(src.y + src.h, at.y + canvas.height);
  if (!(x1 > x0 && y1 > y0)) return;
  const kx = dst.w / src.w;
  const ky = dst.h / src.h;
  ctx.drawImage(
    canvas,
    x0 - at.x,
    y0 - at.y,
    x1 - x0,
    y1 - y0,
    dst.x + (x0 - src.x) * kx,
    dst.y + (y0 - src.y) * ky,
    (x1 - x0) * kx,
    (y1 - y0) * ky,
  );
}

/**
 * The part of straight RGBA pixels `w` × `h` that holds every pixel with alpha, with `pad`
 * transparent pixels around it where the picture has them (smoothing reads past an edge):
 * its place and a copy of its pixels, or null when no pixel has alpha. It uses nothing but
 * its arguments, so workers run the same code.
 */
export function inkPart(
  data: Uint8ClampedArray,
  w: number,
  h: number,
  pad: number,
): { x: number; y: number; w: number; h: number; data: Uint8ClampedArray<ArrayBuffer> } | null {
  let [x0, y0, x1, y1] = [w, h, -1, -1];
  for (let y = 0; y < h; y++) {
    let i = y * w * 4 + 3;
    let first = -1;
    let last = -1;
    for (let x = 0; x < w; x++, i += 4)
      if (data[i] !== 0) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    if (y0 > y) y0 = y;
    y1 = y;
    if (x0 > first) x0 = first;
    if (x1 < last) x1 = last;
  }
  if (x1 < 0) return null;
  x0 = Math.max(0, x0 - pad);
  y0 = Math.max(0, y0 - pad);
  x1 = Math.min(w - 1, x1 + pad);
  y1 = Math.min(h - 1, y1 + pad);
  const [pw, ph] = [x1 - x0 + 1, y1 - y0 + 1];
  const part = new Uint8ClampedArray(pw * ph * 4);
  for (let y = 0; y < ph; y++) {
    const from = ((y0 + y) * w + x0) * 4;
    part.set(data.subarray(from, from + pw * 4), y * pw * 4);
  }
  return { x: x0, y: y0, w: pw, h: ph, data: part };
}

/** A canvas of either kind, as the steps of a downsampling make them. */
export type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;

/**
 * Scales an area of a source into an area of a target by repeated halving, so that large
 * reductions keep their detail; the last step clears the target area and draws into it.
 * It uses nothing but its arguments and globals, so workers run the same code (`makeCanvas`
 * makes the canvases of the steps there).
 */
export function downsampleWith(
  makeCanvas: (w: number, h: number) => AnyCanvas,
  source: CanvasImageSource,
  src: { x: number; y: number; w: number; h: number },
  target: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D,
  dst: { x: number; y: number; w: number; h: number },
): void {
  let current: CanvasImageSource = source;
  let { x, y, w, h } = src;
  const temps: AnyCanvas[] = [];
  try {
    while (w >= 2 * dst.w && h >= 2 * dst.h) {
      const nw = Math.max(dst.w, Math.ceil(w / 2));
      const nh = Math.max(dst.h, Math.ceil(h / 2));
      const temp = makeCanvas(nw, nh);
      temps.push(temp);
      const tctx = temp.getContext('2d', { willReadFrequently: true }) as
        CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
      if (!tctx) throw new Error('2d context unavailable');
      tctx.imageSmoothingQuality = 'high';
      tctx.drawImage(current, x, y, w, h, 0, 0, nw, nh);
      current = temp;
      x = 0;
      y = 0;
      w = nw;
      h = nh;
    }
    target.clearRect(dst.x, dst.y, dst.w, dst.h);
    target.drawImage(current, x, y, w, h, dst.x, dst.y, dst.w, dst.h);
  } finally {
    for (const t of temps) {
      t.width = 0;
      t.height = 0;
    }
  }
}

/** `downsampleWith` on the page's own canvases. */
export function downsampleInto(
  source: Drawable,
  src: { x: number; y: number; w: number; h: number },
  target: CanvasRenderingContext2D,
  dst: { x: number; y: number; w: number; h: number },
): void {
  downsampleWith(createCanvas, source, src, target, dst);
}
