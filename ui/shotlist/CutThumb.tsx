// A cut's thumbnail in the shot list: its reference image and the ink of its picture cell,
// drawn from the layers' mips so that listing many cuts never wakes their pages.

import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { Rect } from '../model/geometry';
import type { PageRasterStore } from '../model/rasterStore';
import type { Cut, Page } from '../model/records';
import { drawRefImage } from '../sheet/images';
import { drawPageLayers } from '../sheet/sheetPaint';

/** Background of a thumbnail. */
const thumbPaper = '#f8f8f4';

/** Properties of `CutThumb`. */
export interface CutThumbProps {
  store: PageRasterStore;
  cut: Cut;
  page: Page;
  /** The picture cell in page pixels. */
  cell: Rect;
  width: number;
  height: number;
}

/** A canvas of the cut's picture cell. */
export function CutThumb({ store, cut, page, cell, width, height }: CutThumbProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  const version = useSyncExternalStore(subscribe, () => store.getVersion());
  const [imageTick, setImageTick] = useState(0);

  useEffect(() => {
    const ctx = canvas.current?.getContext('2d');
    if (!ctx) return;
    const whole = { x: 0, y: 0, w: width, h: height };
    ctx.fillStyle = thumbPaper;
    ctx.fillRect(0, 0, width, height);
    drawRefImage(ctx, cut, whole, () => setImageTick((n) => n + 1));
    drawPageLayers(ctx, store, page, cell, whole, { preferMip: true });
  }, [store, cut, page, cell.x, cell.y, cell.w, cell.h, width, height, version, imageTick]);

  return <canvas ref={canvas} width={width} height={height} style={{ width, height }} />;
}
