// The sheet's tool keys: which tool, shape kind or size a shortcut selects in the tool settings.

import { brushTypes, eraserSizePresets, textSizePresets, type Tool } from './brushes';
import { nextShapeKind } from './shapeGeometry';
import { brushSizeOf, withTools, type ToolSettings } from './toolSettings';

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
 * The settings after a tool shortcut; `index` is the matched key's position (the preset 0 to 4
 * for `sheet.sizePreset`). Null when the shortcut is not a tool key.
 */
export function applyToolKey(s: ToolSettings, id: string, index = 0): ToolSettings | null {
  const tool = toolOfKey[id];
  if (tool) return withTools(s, { tool });
  switch (id) {
    case 'sheet.shape':
      return withTools(s, {
        tool: 'shape',
        shapeKind: s.tool === 'shape' ? nextShapeKind(s.shapeKind) : s.shapeKind,
      });
    case 'sheet.sizePreset': {
      if (index < 0 || index > 4) return null;
      if (s.tool === 'eraser') return withTools(s, { eraserSize: eraserSizePresets[index] });
      if (s.tool === 'text') return withTools(s, { textSize: textSizePresets[index] });
      return withTools(s, { brushSize: brushTypes[s.brushType].sizes[index] });
    }
    case 'sheet.sizeDown':
    case 'sheet.sizeUp': {
      const sign = id === 'sheet.sizeUp' ? 1 : -1;
      const step = (size: number) => size + sign * sizeStep(size);
      if (s.tool === 'eraser') return withTools(s, { eraserSize: step(s.eraserSize) });
      if (s.tool === 'text') return withTools(s, { textSize: step(s.textSize) });
      return withTools(s, { brushSize: step(brushSizeOf(s)) });
    }
    default:
      return null;
  }
}
