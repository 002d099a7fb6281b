// Drawing the shape tool's shapes on a 2D context, for the preview and for the result.

import {
  arrowGeometry,
  normalizeBox,
  starPoints,
  trianglePoints,
  type ShapeFillMode,
  type ShapeKind,
} from './shapeGeometry';

/** The colours and width a shape is drawn with. */
export interface ShapeStyle {
  kind: ShapeKind;
  fill: string | null;
  stroke: string | null;
  width: number;
}

/** How a shape is painted given its colours: both, fill only, stroke only, or not at all. */
export function shapeFillModeOf(fill: string | null, stroke: string | null): ShapeFillMode | null {
  if (fill && stroke) return 'both';
  if (fill) return 'fill';
  if (stroke) return 'stroke';
  return null;
}

/**
 * Sets up the context for a shape and answers the mode to draw it in, or null when the
 * shape has no colour to be drawn with. The arrow takes one colour: the stroke's, else the fill's.
 */
export function applyShapeStyle(ctx: CanvasRenderingContext2D, style: ShapeStyle): ShapeFillMode | null {
  ctx.globalCompositeOperation = 'source-over';
  ctx.lineWidth = style.width;
  ctx.lineJoin = 'round';
  if (style.kind === 'arrow') {
    const colour = style.stroke ?? style.fill;
    if (!colour) return null;
    ctx.strokeStyle = colour;
    ctx.fillStyle = colour;
    return 'both';
  }
  const mode = shapeFillModeOf(style.fill, style.stroke);
  if (!mode) return null;
  ctx.strokeStyle = style.stroke ?? 'transparent';
  ctx.fillStyle = style.fill ?? 'transparent';
  return mode;
}

/** A new path of the shape's outline in its box (not for the arrow). */
export function shapePath(
  ctx: CanvasRenderingContext2D,
  kind: ShapeKind,
  x0: number,
  y0: number,
  x1: number,
  y1: number,
): void {
  const b = normalizeBox(x0, y0, x1, y1);
  ctx.beginPath();
  const poly = (pts: { x: number; y: number }[]) => {
    pts.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
    ctx.closePath();
  };
  switch (kind) {
    case 'rect':
      ctx.rect(b.left, b.top, b.w, b.h);
      break;
    case 'ellipse':
      ctx.ellipse(b.cx, b.cy, b.w / 2, b.h / 2, 0, 0, Math.PI * 2);
      break;
    case 'triangle':
      poly(trianglePoints(x0, y0, x1, y1));
      break;
    case 'star':
      poly(starPoints(x0, y0, x1, y1));
      break;
    case 'arrow':
      break;
  }
}

/** An arrow from (x0, y0) to (x1, y1) in the context's current colours and width. */
export function drawArrow(
  ctx: CanvasRenderingContext2D,
  x0: number,
  y0: number,
  x1: number,
  y1: number,
): void {
  const g = arrowGeometry(x0, y0, x1, y1, ctx.lineWidth);
  if (!g) return;
  ctx.lineCap = 'round';
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  ctx.lineTo(g.shaftEnd.x, g.shaftEnd.y);
  ctx.stroke();
  ctx.beginPath();
  g.head.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
  ctx.closePath();
  ctx.fill();
}

/** A shape in its box: the arrow by `drawArrow`, the others filled first, then stroked. */
export function drawShape(
  ctx: CanvasRenderingContext2D,
  kind: ShapeKind,
  x0: number,
  y0: number,
  x1: number,
  y1: number,
  mode: ShapeFillMode | null,
): void {
  if (!mode) return;
  if (kind === 'arrow') {
    drawArrow(ctx, x0, y0, x1, y1);
    return;
  }
  shapePath(ctx, kind, x0, y0, x1, y1);
  if (mode === 'fill' || mode === 'both') ctx.fill();
  if (mode === 'stroke' || mode === 'both') ctx.stroke();
}
