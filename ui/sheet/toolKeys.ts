// The sheet's tool keys: which tool, shape kind or size a shortcut selects on the drawing
// engine's tool fields.

import {
  brushTypes,
  clampToolSize,
  eraserSizePresets,
  textSizePresets,
  type BrushTypeId,
  type Tool,
} from './brushes';
import { nextShapeKind, type ShapeKind } from './shapeGeometry';

/** The engine fields the tool keys change. */
export interface ToolFields {
  tool: Tool;
  brushType: BrushTypeId;
  brushSize: number;
  eraserSize: number;
  textSize: number;
  shapeKind: ShapeKind;
}

const toolOfKey: Readonly<Record<string, Tool>> = {
  'sheet.brush': 'brush',
  'sheet.eraser': 'eraser',
  'sheet.line': 'line',
  'sheet.fill': 'fill',
  'sheet.text': 'text',
  'sheet.select': 'select',
  'sheet.zoomTool': 'zoom',
  'sheet.rotate': 'rotate',
};

/** The ids of the shortcuts `applyToolKey` handles. */
export const toolKeyIds: readonly string[] = [
  ...Object.keys(toolOfKey),
  'sheet.shape',
  'sheet.sizePreset',
  'sheet.sizeDown',
  'sheet.sizeUp',
];

/** One step of [ and ]: 2 from a size of 10 on, else 1. */
export function sizeStep(size: number): number {
  return size >= 10 ? 2 : 1;
}

/**
 * Applies a tool shortcut to the fields; `index` is the matched key's position (the preset
 * 0 to 4 for `sheet.sizePreset`). Answers whether anything was handled.
 */
export function applyToolKey(f: ToolFields, id: string, index = 0): boolean {
  const tool = toolOfKey[id];
  if (tool) {
    f.tool = tool;
    return true;
  }
  switch (id) {
    case 'sheet.shape':
      if (f.tool === 'shape') f.shapeKind = nextShapeKind(f.shapeKind);
      f.tool = 'shape';
      return true;
    case 'sheet.sizePreset': {
      if (index < 0 || index > 4) return false;
      if (f.tool === 'eraser') f.eraserSize = eraserSizePresets[index];
      else if (f.tool === 'text') f.textSize = textSizePresets[index];
      else f.brushSize = brushTypes[f.brushType].sizes[index];
      return true;
    }
    case 'sheet.sizeDown':
    case 'sheet.sizeUp': {
      const sign = id === 'sheet.sizeUp' ? 1 : -1;
      if (f.tool === 'eraser') f.eraserSize = clampToolSize(f.eraserSize + sign * sizeStep(f.eraserSize));
      else if (f.tool === 'text') f.textSize = clampToolSize(f.textSize + sign * sizeStep(f.textSize));
      else f.brushSize = clampToolSize(f.brushSize + sign * sizeStep(f.brushSize));
      return true;
    }
    default:
      return false;
  }
}
