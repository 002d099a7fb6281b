// The geometry of the shape tool: the outlines of rectangle, ellipse, triangle and star
// in their box, and the shaft and head of the arrow.

/** The shape kinds in flyout and key-cycling order. */
export const shapeKinds = ['rect', 'ellipse', 'triangle', 'star', 'arrow'] as const;

/** A shape kind. */
export type ShapeKind = (typeof shapeKinds)[number];

/** How a shape is painted: outline, inside, or both. */
export type ShapeFillMode = 'fill' | 'stroke' | 'both';

/** A box given by two corners, in page pixels. */
export interface ShapeBox {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** The kind after this one; after the arrow comes the rectangle. */
export function nextShapeKind(kind: ShapeKind): ShapeKind {
  return shapeKinds[(shapeKinds.indexOf(kind) + 1) % shapeKinds.length];
}

/** Whether a text names a shape kind. */
export function isShapeKind(v: unknown): v is ShapeKind {
  return typeof v === 'string' && (shapeKinds as readonly string[]).includes(v);
}

/** The box with left ≤ right and top ≤ bottom, its size and centre. */
export function normalizeBox(x0: number, y0: number, x1: number, y1: number) {
  const left = Math.min(x0, x1);
  const top = Math.min(y0, y1);
  const w = Math.abs(x1 - x0);
  const h = Math.abs(y1 - y0);
  return { left, top, right: left + w, bottom: top + h, w, h, cx: left + w / 2, cy: top + h / 2 };
}

/** The triangle's corners: apex at the top centre, then bottom right and bottom left. */
export function trianglePoints(x0: number, y0: number, x1: number, y1: number): { x: number; y: number }[] {
  const b = normalizeBox(x0, y0, x1, y1);
  return [
    { x: b.cx, y: b.top },
    { x: b.right, y: b.bottom },
    { x: b.left, y: b.bottom },
  ];
}

/** The ten vertices of a five-pointed star centred in the box, the first straight up. */
export function starPoints(x0: number, y0: number, x1: number, y1: number): { x: number; y: number }[] {
  const b = normalizeBox(x0, y0, x1, y1);
  const outer = Math.min(b.w, b.h) / 2;
  const inner = 0.4 * outer;
  const points: { x: number; y: number }[] = [];
  for (let k = 0; k < 10; k++) {
    const angle = -Math.PI / 2 + (k * Math.PI) / 5;
    const r = k % 2 === 0 ? outer : inner;
    points.push({ x: b.cx + Math.cos(angle) * r, y: b.cy + Math.sin(angle) * r });
  }
  return points;
}

/** Length of the arrow head for a line width. */
export function arrowHeadLength(lineWidth: number): number {
  return Math.max(3.2 * lineWidth, 14);
}

/** The arrow's shaft end and head triangle, or null when it is shorter than 1 px. */
export function arrowGeometry(x0: number, y0: number, x1: number, y1: number, lineWidth: number) {
  const len = Math.hypot(x1 - x0, y1 - y0);
  if (len < 1) return null;
  const theta = Math.atan2(y1 - y0, x1 - x0);
  const f = arrowHeadLength(lineWidth);
  const spread = Math.PI / 7;
  return {
    shaftEnd: { x: x1 - Math.cos(theta) * 0.55 * f, y: y1 - Math.sin(theta) * 0.55 * f },
    head: [
      { x: x1, y: y1 },
      { x: x1 - f * Math.cos(theta - spread), y: y1 - f * Math.sin(theta - spread) },
      { x: x1 - f * Math.cos(theta + spread), y: y1 - f * Math.sin(theta + spread) },
    ],
  };
}

/**
 * The shape's box from the start point c and the pointer p: Shift snaps the arrow to 45°
 * and the other kinds to a square; Ctrl grows the other kinds from c as their centre.
 */
export function shapeBoxFor(
  kind: ShapeKind,
  c: { x: number; y: number },
  d: { x: number; y: number },
  ctrl: boolean,
): ShapeBox {
  if (ctrl && kind !== 'arrow') return { x0: 2 * c.x - d.x, y0: 2 * c.y - d.y, x1: d.x, y1: d.y };
  return { x0: c.x, y0: c.y, x1: d.x, y1: d.y };
}
