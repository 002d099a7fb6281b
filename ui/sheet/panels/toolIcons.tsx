// The tool bar's 16 px line icons: brush types, shape kinds and the other tools.

import type { BrushTypeId } from '../brushes';
import type { ShapeKind } from '../shapeGeometry';

/** Icons of the brush types. */
export const brushIcons: Readonly<Record<BrushTypeId, string>> = {
  pencil: 'M3 13l1-3.5 7-7 2.5 2.5-7 7L3 13zM9.5 4l2.5 2.5',
  pen: 'M3 13l2-5 5.5-5.5 3 3L8 11l-5 2zM8 6l2 2M3 13l3-3',
  marker: 'M4 12.5l-1 1.5h3l.5-1M4 12.5l1.5-4 6-6 2 2-6 6-3.5 2zM3 14h10',
  gpen: 'M8 14V9M5.5 2.5h5L12 7l-4 2-4-2 1.5-4.5zM8 9V6',
};

/** Icons of the shape kinds. */
export const shapeIcons: Readonly<Record<ShapeKind, string>> = {
  rect: 'M3 4h10v8H3z',
  ellipse: 'M2.5 8a5.5 4 0 1 0 11 0a5.5 4 0 1 0-11 0z',
  triangle: 'M8 3l5.5 9.5h-11z',
  star: 'M8 2.5l1.6 3.5 3.9.4-2.9 2.6.8 3.8L8 10.9l-3.4 1.9.8-3.8-2.9-2.6 3.9-.4z',
  arrow: 'M3 13L12.5 3.5M7.5 3.5h5v5',
};

/** Icons of the other tools; the select icon is drawn filled. */
export const toolIcons = {
  eraser:
    'M6 13.5h7.5M2.8 10.3l6.5-6.5a1 1 0 0 1 1.4 0l2.5 2.5a1 1 0 0 1 0 1.4L8 13.5H6l-3.2-3.2zM5.5 7.5l3.5 3.5',
  line: 'M3 13L13 3',
  fill: 'M3.5 8.5L8 4l4.5 4.5L8 13zM3.5 8.5h9M13 11.5c0 .8.5 1.5 1 1.5s1-.7 1-1.5-1-2-1-2-1 1.2-1 2z',
  text: 'M3 4V3h10v1M8 3v10M6 13h4',
  select: 'M4 2.5v10l2.8-2.6 1.9 4.1 1.8-.8-1.9-4H12z',
  zoomIn: 'M7 4.5v5M4.5 7h5M11 11l3 3M12 7A5 5 0 1 1 2 7a5 5 0 0 1 10 0z',
  zoomOut: 'M4.5 7h5M11 11l3 3M12 7A5 5 0 1 1 2 7a5 5 0 0 1 10 0z',
  fit: 'M2.5 6V2.5H6M10 2.5h3.5V6M13.5 10v3.5H10M6 13.5H2.5V10M5.5 5.5h5v5h-5z',
  rotate: 'M13 8a5 5 0 1 1-1.5-3.5M13 2.5v3h-3',
} as const;

/** One tool bar icon; `solid` also fills the path. */
export function ToolIcon({ d, solid = false }: { d: string; solid?: boolean }) {
  return (
    <svg className={solid ? 'tp-icon solid' : 'tp-icon'} viewBox="0 0 16 16" aria-hidden="true">
      <path d={d} />
    </svg>
  );
}
