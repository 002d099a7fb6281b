// The sheet's tool settings as one immutable record. The tool bar, the option bar and the tool
// keys replace it in the engine's store; the drawing engine reads it once when a stroke, a fill
// or a text stamp starts, so a change made meanwhile never reaches work already begun.

import {
  clampToolSize,
  defaultBrushSizes,
  eraserSizePresets,
  textSizePresets,
  type BrushTypeId,
  type Tool,
} from './brushes';
import type { ShapeKind } from './shapeGeometry';

/** The fill tool's tolerance levels. */
export type FillTolerance = 'low' | 'mid' | 'high';

/** Every tool setting of the sheet. */
export interface ToolSettings {
  readonly tool: Tool;
  readonly brushType: BrushTypeId;
  /** One size per brush type, so each type keeps its own width. */
  readonly brushSizes: Readonly<Record<BrushTypeId, number>>;
  /** The eraser's diameter. */
  readonly eraserSize: number;
  /** The text tool's size in px. */
  readonly textSize: number;
  /** Ink colour of brush, line, text and fill. */
  readonly penColor: string;
  readonly shapeKind: ShapeKind;
  /** The shapes' fill colour, or null for none. */
  readonly shapeFill: string | null;
  /** The shapes' outline colour, or null for none. */
  readonly shapeStroke: string | null;
  readonly fillTolerance: FillTolerance;
  /** The zoom tool's direction. */
  readonly zoomDir: 'in' | 'out';
}

/** A change of settings; `brushSize` sets the size of the brush type in force after the change. */
export type ToolPatch = Partial<ToolSettings> & { brushSize?: number };

/** The settings of a new session. */
export function defaultToolSettings(): ToolSettings {
  return {
    tool: 'brush',
    brushType: 'pen',
    brushSizes: defaultBrushSizes(),
    eraserSize: eraserSizePresets[2],
    textSize: textSizePresets[2],
    penColor: '#E53935',
    shapeKind: 'rect',
    shapeFill: null,
    shapeStroke: '#E53935',
    fillTolerance: 'mid',
    zoomDir: 'in',
  };
}

/** The current brush type's size; line and shape use it too. */
export function brushSizeOf(s: Pick<ToolSettings, 'brushType' | 'brushSizes'>): number {
  return s.brushSizes[s.brushType];
}

/** The settings with a patch applied; sizes are clamped to 1..300. */
export function withTools(s: ToolSettings, patch: ToolPatch): ToolSettings {
  const { brushSize, ...fields } = patch;
  const next = { ...s, ...fields };
  if (brushSize !== undefined)
    next.brushSizes = { ...next.brushSizes, [next.brushType]: clampToolSize(brushSize) };
  if (patch.eraserSize !== undefined) next.eraserSize = clampToolSize(patch.eraserSize);
  if (patch.textSize !== undefined) next.textSize = clampToolSize(patch.textSize);
  return next;
}

/** The current tool's size: the eraser's, the text's, or the current brush type's. */
export function currentToolSize(s: ToolSettings): number {
  if (s.tool === 'eraser') return s.eraserSize;
  if (s.tool === 'text') return s.textSize;
  return brushSizeOf(s);
}

/** The patch that makes `size` (clamped to 1..300) the current tool's size. */
export function currentToolSizePatch(s: ToolSettings, size: number): ToolPatch {
  if (s.tool === 'eraser') return { eraserSize: size };
  if (s.tool === 'text') return { textSize: size };
  return { brushSize: size };
}
