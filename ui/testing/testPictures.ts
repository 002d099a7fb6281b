// Pictures for the export tests: canvases of one colour.

/** A w × h canvas filled with one colour. */
export function solidCanvas(w: number, h: number, colour: string): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = colour;
  ctx.fillRect(0, 0, w, h);
  return canvas;
}

/** The PNG bytes of a canvas of one colour. */
export async function solidPng(w: number, h: number, colour: string): Promise<Uint8Array> {
  const blob = await new Promise<Blob | null>((resolve) =>
    solidCanvas(w, h, colour).toBlob(resolve, 'image/png'),
  );
  return new Uint8Array(await blob!.arrayBuffer());
}
