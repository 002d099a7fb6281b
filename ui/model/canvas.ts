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
