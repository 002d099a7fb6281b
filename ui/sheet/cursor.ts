// The stage's cursor for each tool; the eraser shows its size as a circle.

import type { Tool } from './brushes';

/** The diameter of the eraser's cursor circle in screen px. */
export function eraserCursorDiameter(eraserSize: number, scale: number): number {
  return Math.min(120, Math.max(6, Math.round(eraserSize * scale)));
}

/** The CSS cursor for a tool. */
export function stageCursor(tool: Tool, eraserSize: number, scale: number, zoomDir: 'in' | 'out'): string {
  switch (tool) {
    case 'select':
    case 'rotate':
      return 'grab';
    case 'text':
      return 'text';
    case 'zoom':
      return zoomDir === 'in' ? 'zoom-in' : 'zoom-out';
    case 'eraser': {
      const d = eraserCursorDiameter(eraserSize, scale);
      const s = d + 2;
      const c = s / 2;
      const r = d / 2;
      const svg =
        `<svg xmlns="http://www.w3.org/2000/svg" width="${s}" height="${s}">` +
        `<circle cx="${c}" cy="${c}" r="${r}" fill="none" stroke="white" stroke-width="1.5"/>` +
        `<circle cx="${c}" cy="${c}" r="${r}" fill="none" stroke="black" stroke-width="0.75"/></svg>`;
      return `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${Math.round(c)} ${Math.round(c)}, crosshair`;
    }
    default:
      return 'crosshair';
  }
}
