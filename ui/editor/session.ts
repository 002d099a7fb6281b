// The editing machinery of one project: made when the project becomes current and dropped
// whole at the next switch, so no raster, undo entry, tool state or queued operation can
// ever reach another project. The areas add their own parts (the sheet its drawing engine,
// the timeline its sound) by declaring them in `SessionParts`; the shell assembles them.

import { jp5Geometry, pagePixelSize, toPixelRect } from '../model/geometry';
import { createInkCache, type InkCache } from '../model/ink';
import { PageRasterStore } from '../model/rasterStore';
import { rowsPerPage, type Cut, type Project } from '../model/records';
import { UndoManager } from '../model/undo';
import { createSerialQueue, type SerialRun } from './serialQueue';

/** The parts of a session that belong to the areas; each area declares its own here. */
export interface SessionParts {}

/** The parts of a session every area shares. */
export interface SessionCore {
  store: PageRasterStore;
  undo: UndoManager;
  cache: InkCache;
  /** Cut records of rows that lost their content, by slot key; restored when ink returns. */
  tombstones: Map<string, Cut>;
  /** The serial lane of long operations. */
  exclusive: SerialRun;
  /** Project-relative paths that could not be read when the project was opened. */
  unreadable: string[];
}

/** The per-project editing state. */
export interface EditSession extends SessionCore, SessionParts {}

/** Live pages a session's store keeps as full-size canvases. */
export const sessionLivePages = 2;

/** The shared parts of a new session for a project with at least one page; every page is registered with its layers. */
export function createSessionCore(project: Project): SessionCore {
  if (project.sheet.pages.length === 0) throw new Error('a project needs at least one page');
  const pagePx = pagePixelSize(project.resolutionK);
  const store = new PageRasterStore(pagePx, { maxLivePages: sessionLivePages });
  for (const page of project.sheet.pages) {
    store.registerPage(
      page.id,
      page.layers.map((l) => l.id),
    );
  }
  const geometry = jp5Geometry(project.aspectRatio);
  const cache = createInkCache(
    store,
    (row, kind) => toPixelRect(geometry.cell(row, kind), project.resolutionK),
    rowsPerPage,
  );
  return {
    store,
    undo: new UndoManager(),
    cache,
    tombstones: new Map(),
    exclusive: createSerialQueue(),
    unreadable: [],
  };
}
