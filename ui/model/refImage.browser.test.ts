import { describe, expect, it } from 'vitest';
import { context2d, createCanvas, releaseCanvas } from './canvas';
import { dataUrlMime, normalizeRefImage, prepareRefImage } from './refImage';
import { heavyTestTimeoutMs } from '../testing/timeouts';

function picture(w: number, h: number, mime: string): string {
  const c = createCanvas(w, h);
  const ctx = context2d(c);
  ctx.fillStyle = '#90caf9';
  ctx.fillRect(0, 0, w, h);
  ctx.fillStyle = '#0d47a1';
  ctx.fillRect(w / 4, h / 4, w / 2, h / 2);
  const url = c.toDataURL(mime, 0.8);
  releaseCanvas(c);
  return url;
}

async function sizeOf(dataUrl: string): Promise<[number, number]> {
  const img = new Image();
  img.src = dataUrl;
  await img.decode();
  return [img.naturalWidth, img.naturalHeight];
}

describe('reference image normalisation', () => {
  it('keeps a 4000 × 3000 JPEG byte for byte', async () => {
    const jpeg = picture(4000, 3000, 'image/jpeg');
    expect(await normalizeRefImage(jpeg)).toBe(jpeg);
  });

  it('turns a WebP into a PNG of the same size', async () => {
    const webp = picture(1000, 800, 'image/webp');
    expect(dataUrlMime(webp)).toBe('image/webp');
    const out = await prepareRefImage(webp);
    expect(dataUrlMime(out)).toBe('image/png');
    expect(await sizeOf(out)).toEqual([1000, 800]);
  });

  it(
    'scales a 10000 × 5000 JPEG down to a PNG of 8192 × 4096',
    async () => {
      const out = await normalizeRefImage(picture(10000, 5000, 'image/jpeg'));
      expect(dataUrlMime(out)).toBe('image/png');
      expect(await sizeOf(out)).toEqual([8192, 4096]);
    },
    heavyTestTimeoutMs,
  );

  it('fails for data that is no picture', async () => {
    await expect(normalizeRefImage('data:image/png;base64,AAAA')).rejects.toThrow();
  });

  it('reads the media type of a data URL', () => {
    expect(dataUrlMime('data:Image/PNG;base64,xx')).toBe('image/png');
    expect(dataUrlMime('data:image/svg+xml,<svg/>')).toBe('image/svg+xml');
    expect(dataUrlMime('blob:abc')).toBe('');
  });
});
