import { describe, expect, it } from 'vitest';
import type { VideoCut, VideoCutLayer } from '../model/timelineRecords';
import { hudItems, hudMetrics, renderVideoFrame } from './animaticFrame';
import type { HudInfo } from './animaticTiming';
import { solidCanvas } from '../testing/testPictures';

function solidUrl(w: number, h: number, colour: string): string {
  return solidCanvas(w, h, colour).toDataURL('image/png');
}

function cut(layers: Partial<VideoCutLayer>[]): VideoCut {
  return {
    id: 'c',
    cutNo: 4,
    status: 'TODO',
    layers: layers.map((l, i) => ({ id: `l${i}`, name: 'L', visible: true, opacity: 100, data: '', ...l })),
  };
}

async function pixels(
  dataUrl: string,
): Promise<{ w: number; h: number; at: (x: number, y: number) => number[] }> {
  const img = new Image();
  img.src = dataUrl;
  await img.decode();
  const c = document.createElement('canvas');
  c.width = img.naturalWidth;
  c.height = img.naturalHeight;
  const ctx = c.getContext('2d')!;
  ctx.drawImage(img, 0, 0);
  const data = ctx.getImageData(0, 0, c.width, c.height).data;
  return {
    w: c.width,
    h: c.height,
    at: (x, y) => [...data.subarray((y * c.width + x) * 4, (y * c.width + x) * 4 + 3)],
  };
}

const hud: HudInfo = {
  projectName: 'Board',
  fps: 24,
  sec: 13 / 24 + 7 / 24 + 29 / 24,
  cutNo: 4,
  creatorName: '',
  machineName: '',
};

describe('renderVideoFrame', () => {
  it('should stretch the visible layers over white at the frame size', async () => {
    const frame = await pixels(
      await renderVideoFrame(
        cut([
          { data: solidUrl(20, 10, '#ff0000') },
          { data: solidUrl(20, 10, '#0000ff'), visible: false },
          { data: '' },
        ]),
        201,
        100,
        1.5,
      ),
    );
    expect([frame.w, frame.h]).toEqual([302, 150]);
    expect(frame.at(0, 0)).toEqual([255, 0, 0]);
    expect(frame.at(301, 149)).toEqual([255, 0, 0]);
    const half = await pixels(
      await renderVideoFrame(cut([{ data: solidUrl(20, 10, '#000000'), opacity: 50 }]), 20, 10, 1),
    );
    expect(half.at(10, 5)[0]).toBeGreaterThan(120);
    expect(half.at(10, 5)[0]).toBeLessThan(135);
  });

  it('should burn the HUD in at the top and keep the bottom clear without creator and machine', async () => {
    const plain = await pixels(await renderVideoFrame(cut([]), 640, 360, 1, hud));
    const { size, margin } = hudMetrics(360);
    expect(plain.at(margin + 1, margin + 2)[0]).toBeLessThan(200);
    expect(plain.at(320, 360 - margin - size / 2)).toEqual([255, 255, 255]);
    const signed = await pixels(
      await renderVideoFrame(cut([]), 640, 360, 1, { ...hud, creatorName: 'Ann', machineName: 'PC-1' }),
    );
    expect(signed.at(320, 360 - margin - 2)[0]).toBeLessThan(200);
    expect(signed.at(640 - margin - 2, 360 - margin - 2)[0]).toBeLessThan(200);
  });
});

describe('HUD layout', () => {
  it.each([
    [1080, 26, 19],
    [360, 11, 6],
  ])('a frame %s px high has a %s px font and a %s px margin', (height, size, margin) => {
    expect(hudMetrics(height)).toEqual({ size, margin });
  });

  it('should show the time code, frame count, rate, project and cut, and the date', () => {
    expect(hudItems(hud, '2026-02-01 Sun').map((i) => [i.text, i.x, i.y])).toEqual([
      ['TC/Fm: 00:00:02:01/000049', 'left', 'top'],
      ['24fps', 'centre', 'top'],
      ['Board │ CUT004', 'centre', 'top'],
      ['2026-02-01 Sun', 'right', 'top'],
    ]);
    expect(
      hudItems({ ...hud, fps: 29.97, creatorName: 'Ann', machineName: 'PC' }, 'd').slice(1, 2)[0].text,
    ).toBe('30fps');
    expect(
      hudItems({ ...hud, creatorName: 'Ann', machineName: 'PC' }, 'd')
        .slice(4)
        .map((i) => [i.text, i.x, i.y]),
    ).toEqual([
      ['Ann', 'centre', 'bottom'],
      ['PC', 'right', 'bottom'],
    ]);
  });
});
