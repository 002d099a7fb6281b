// Which size the tool bar shows and edits: each tool has its own.

import { clampToolSize } from '../brushes';
import type { DrawingEngine } from '../drawingEngine';

/** The engine fields the tool bar, the option bar and the colour picker write. */
export type ToolEngine = Pick<
  DrawingEngine,
  | 'tool'
  | 'brushType'
  | 'brushSize'
  | 'eraserSize'
  | 'textSize'
  | 'penColor'
  | 'shapeKind'
  | 'shapeFill'
  | 'shapeStroke'
  | 'fillTolerance'
  | 'zoomDir'
>;

/** The current tool's size: the eraser's, the text's, or the current brush type's. */
export function currentToolSize(
  engine: Pick<ToolEngine, 'tool' | 'brushSize' | 'eraserSize' | 'textSize'>,
): number {
  if (engine.tool === 'eraser') return engine.eraserSize;
  if (engine.tool === 'text') return engine.textSize;
  return engine.brushSize;
}

/** Stores a size, clamped to 1..300, as the current tool's size. */
export function setCurrentToolSize(
  engine: Pick<ToolEngine, 'tool' | 'brushSize' | 'eraserSize' | 'textSize'>,
  size: number,
): void {
  const value = clampToolSize(size);
  if (engine.tool === 'eraser') engine.eraserSize = value;
  else if (engine.tool === 'text') engine.textSize = value;
  else engine.brushSize = value;
}

/** A typed size text as a size, or null: only a finite number above 0 is taken. */
export function readSizeText(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? clampToolSize(n) : null;
}
