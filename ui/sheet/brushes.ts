// The brush table and tool sizes of the sheet's drawing tools.

/** The tools of the sheet; text, select, zoom and rotate are handled by the stage. */
export type Tool = 'brush' | 'eraser' | 'line' | 'shape' | 'fill' | 'text' | 'select' | 'zoom' | 'rotate';

/** The brush types. */
export type BrushTypeId = 'pencil' | 'pen' | 'marker' | 'gpen';

/** One brush type: its presets (diameters in px) and how its stroke is composited. */
export interface BrushDef {
  id: BrushTypeId;
  label: string;
  sizes: readonly number[];
  opacity: number;
  blend: GlobalCompositeOperation;
  dynamics: 'none' | 'taper';
  texture?: 'grain';
}

/** The brush types by id. */
export const brushTypes: Readonly<Record<BrushTypeId, BrushDef>> = {
  pencil: {
    id: 'pencil',
    label: 'Pencil',
    sizes: [1, 2, 4, 7, 11],
    opacity: 0.85,
    blend: 'source-over',
    dynamics: 'none',
    texture: 'grain',
  },
  pen: {
    id: 'pen',
    label: 'Pen',
    sizes: [2, 4, 8, 14, 24],
    opacity: 1,
    blend: 'source-over',
    dynamics: 'none',
  },
  marker: {
    id: 'marker',
    label: 'Marker',
    sizes: [10, 18, 30, 46, 68],
    opacity: 0.4,
    blend: 'multiply',
    dynamics: 'none',
  },
  gpen: {
    id: 'gpen',
    label: 'G-Pen',
    sizes: [3, 6, 11, 18, 28],
    opacity: 1,
    blend: 'source-over',
    dynamics: 'taper',
  },
};

/** The brush types in menu order. */
export const brushOrder: readonly BrushTypeId[] = ['pencil', 'pen', 'marker', 'gpen'];

/** Eraser diameters of the presets 1 to 5. */
export const eraserSizePresets: readonly number[] = [6, 12, 24, 40, 64];
/** Text sizes of the presets 1 to 5. */
export const textSizePresets: readonly number[] = [24, 36, 52, 72, 96];
/** Largest size of any tool. */
export const maxToolSize = 300;

/** Each brush type's starting size: its third preset. */
export function defaultBrushSizes(): Record<BrushTypeId, number> {
  return { pencil: 4, pen: 8, marker: 30, gpen: 11 };
}

/** A size as the tools take it: a whole number from 1 to 300. */
export function clampToolSize(size: number): number {
  if (!Number.isFinite(size)) return 1;
  return Math.min(maxToolSize, Math.max(1, Math.round(size)));
}

/** Half a stroke's reach plus a safety edge, in px. */
export function toolMargin(tool: Tool, brushSize: number, eraserSize: number, shapeKind: string): number {
  if (tool === 'eraser') return eraserSize / 2 + 3;
  if (tool === 'shape' && shapeKind === 'arrow') return Math.max(3.2 * brushSize, 14) + 3;
  return brushSize / 2 + 3;
}
