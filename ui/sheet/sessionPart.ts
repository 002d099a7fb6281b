// The sheet's part of an editing session: the drawing engine over the session's raster
// store and undo history.

import { createCanvas } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import type { Project } from '../model/records';
import type { SessionCore } from '../editor/session';
import { DrawingEngine } from './drawingEngine';

declare module '../editor/session' {
  interface SessionParts {
    engine: DrawingEngine;
  }
}

/** The drawing engine of a new session, with an overlay the size of the project's pages. */
export function sheetSessionPart(core: SessionCore, project: Project): { engine: DrawingEngine } {
  const pagePx = pagePixelSize(project.resolutionK);
  return { engine: new DrawingEngine(core.store, core.undo, createCanvas(pagePx.w, pagePx.h)) };
}
