// The sheet stage's camera: page pixels to stage pixels and back, zoom about a point,
// pan, rotation about a pivot, fitting the page, and the scroll bars' ranges.

import type { Rect } from '../model/geometry';

/** Stage CSS pixels per page pixel, the page point at the top-left, and a rotation. */
export interface Camera {
  scale: number;
  x: number;
  y: number;
  /** Radians about (pivotX, pivotY) in stage pixels; absent means 0. */
  rot?: number;
  pivotX?: number;
  pivotY?: number;
}

/** Largest scale. */
export const maxScale = 4;
/** Least scale before the first fit. */
export const initialMinScale = 0.02;
/** The least scale is this share of the last fit's scale. */
export const minScaleShare = 0.3;
/** Below this scale the layers are drawn from their mips. */
export const mipScaleLimit = 0.25;

/** The point rotated about (px, py); unchanged for angle 0. */
export function rotatePoint(
  x: number,
  y: number,
  px: number,
  py: number,
  angle: number,
): { x: number; y: number } {
  if (!angle) return { x, y };
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  const dx = x - px;
  const dy = y - py;
  return { x: px + dx * c - dy * s, y: py + dx * s + dy * c };
}

/** A stage point with the camera's rotation taken away. */
export function screenToUnrotated(cam: Camera, sx: number, sy: number): { x: number; y: number } {
  return rotatePoint(sx, sy, cam.pivotX ?? 0, cam.pivotY ?? 0, -(cam.rot ?? 0));
}

/** The page pixel under a stage point. */
export function screenToPage(cam: Camera, sx: number, sy: number): { x: number; y: number } {
  const u = screenToUnrotated(cam, sx, sy);
  return { x: u.x / cam.scale + cam.x, y: u.y / cam.scale + cam.y };
}

/** The stage point of a page pixel, rotation included. */
export function pageToScreen(cam: Camera, x: number, y: number): { x: number; y: number } {
  return rotatePoint(
    (x - cam.x) * cam.scale,
    (y - cam.y) * cam.scale,
    cam.pivotX ?? 0,
    cam.pivotY ?? 0,
    cam.rot ?? 0,
  );
}

/** Zoom by a factor within [min, max] keeping the page point under (sx, sy) in place. */
export function zoomAt(
  cam: Camera,
  factor: number,
  sx: number,
  sy: number,
  min: number,
  max: number,
): Camera {
  const scale = Math.min(max, Math.max(min, cam.scale * factor));
  if (scale === cam.scale) return cam;
  const page = screenToPage(cam, sx, sy);
  const u = screenToUnrotated(cam, sx, sy);
  return { ...cam, scale, x: page.x - u.x / scale, y: page.y - u.y / scale };
}

/** Moves the view by a stage-pixel delta. */
export function panBy(cam: Camera, dx: number, dy: number): Camera {
  const d = rotatePoint(dx, dy, 0, 0, -(cam.rot ?? 0));
  return { ...cam, x: cam.x - d.x / cam.scale, y: cam.y - d.y / cam.scale };
}

/** The view rotated to an angle about (px, py), the page point there staying in place. */
export function rotateAt(cam: Camera, angle: number, px: number, py: number): Camera {
  const page = screenToPage(cam, px, py);
  // With the pivot at (px, py) the pivot itself is not moved by the rotation.
  return {
    scale: cam.scale,
    x: page.x - px / cam.scale,
    y: page.y - py / cam.scale,
    rot: angle,
    pivotX: px,
    pivotY: py,
  };
}

/** Degrees in (−180, 180]. */
export function normalizeDegrees(d: number): number {
  const n = ((d % 360) + 360) % 360;
  return n > 180 ? n - 360 : n;
}

/** The camera that shows the whole (rotated) page centred in the view, with a margin. */
export function fitCamera(
  viewW: number,
  viewH: number,
  pageW: number,
  pageH: number,
  margin = 0.94,
  rot = 0,
): Camera {
  const c = Math.abs(Math.cos(rot));
  const s = Math.abs(Math.sin(rot));
  const boxW = pageW * c + pageH * s;
  const boxH = pageW * s + pageH * c;
  const scale = Math.min(viewW / boxW, viewH / boxH) * margin;
  const cam: Camera = { scale, x: (pageW - viewW / scale) / 2, y: (pageH - viewH / scale) / 2 };
  if (rot) {
    cam.rot = rot;
    cam.pivotX = viewW / 2;
    cam.pivotY = viewH / 2;
  }
  return cam;
}

/** The page-pixel rectangle in view: the stage's corners mapped, rounded outwards, clipped to the page. */
export function visiblePageRect(
  cam: Camera,
  w: number,
  h: number,
  pageW: number,
  pageH: number,
): Rect | null {
  const corners = [
    screenToPage(cam, 0, 0),
    screenToPage(cam, w, 0),
    screenToPage(cam, 0, h),
    screenToPage(cam, w, h),
  ];
  const x0 = Math.max(0, Math.floor(Math.min(...corners.map((p) => p.x))));
  const y0 = Math.max(0, Math.floor(Math.min(...corners.map((p) => p.y))));
  const x1 = Math.min(pageW, Math.ceil(Math.max(...corners.map((p) => p.x))));
  const y1 = Math.min(pageH, Math.ceil(Math.max(...corners.map((p) => p.y))));
  if (x1 <= x0 || y1 <= y0) return null;
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** The camera as one text; a change of it means the view moved. */
export function cameraSummary(cam: Camera): string {
  return [cam.x, cam.y, cam.scale, cam.rot ?? 0, cam.pivotX ?? 0, cam.pivotY ?? 0].join('|');
}

/** The zoom field's text: two decimals below 10 %, one below 100 %, none from 100 % on. */
export function zoomPercentText(scale: number): string {
  const p = scale * 100;
  const digits = p < 10 ? 2 : p < 100 ? 1 : 0;
  return `${p.toFixed(digits)}%`;
}

/** A typed zoom text as a percentage: everything but digits and "." removed; null when unusable. */
export function parseZoomPercent(text: string): number | null {
  const cleaned = text.replace(/[^0-9.]/g, '');
  if (cleaned === '') return null;
  const p = Number(cleaned);
  return Number.isFinite(p) && p > 0 ? p : null;
}

/** The range a scroll bar spans: the page with half a view of margin around it. */
export function scrollRange(start: number, visible: number, pageLen: number): { min: number; max: number } {
  return { min: Math.min(-visible / 2, start), max: Math.max(pageLen + visible / 2, start + visible) };
}

/** The thumb of a scroll bar: its length and offset along a track. */
export function scrollThumb(
  start: number,
  visible: number,
  pageLen: number,
  track: number,
): { len: number; pos: number } {
  const { min, max } = scrollRange(start, visible, pageLen);
  const len = Math.min(track, Math.max(24, (visible / (max - min)) * track));
  const free = track - len;
  const pos = free <= 0 ? 0 : ((start - min) / Math.max(1e-6, max - min - visible)) * free;
  return { len, pos };
}

/** The start after dragging the thumb by `travel` stage pixels from `startAtGrab`. */
export function scrollDragStart(
  startAtGrab: number,
  travel: number,
  visible: number,
  pageLen: number,
  track: number,
): number {
  const { min, max } = scrollRange(startAtGrab, visible, pageLen);
  const { len } = scrollThumb(startAtGrab, visible, pageLen, track);
  return startAtGrab + (travel / Math.max(1, track - len)) * Math.max(1e-6, max - min - visible);
}

/** Side reduction of a moving frame so that it holds at most `budgetPx` pixels; 1 for none. */
export function motionReduction(width: number, height: number, budgetPx: number): number {
  return Math.min(1, Math.sqrt(budgetPx / Math.max(1, width * height)));
}

/** Whether a w × h view lies inside the page with two view pixels to spare on every side. */
export function pageCoversView(cam: Camera, w: number, h: number, pageW: number, pageH: number): boolean {
  const m = 2 / cam.scale;
  return [
    [0, 0],
    [w, 0],
    [0, h],
    [w, h],
  ].every(([sx, sy]) => {
    const p = screenToPage(cam, sx, sy);
    return p.x >= m && p.y >= m && p.x <= pageW - m && p.y <= pageH - m;
  });
}
