// The records of one storyboard project and the small functions every part of the editor
// uses on them. Records are values: every change builds a new record that shares the
// unchanged parts, so the editor tells changes apart by identity.

import type { AudioTrack, InOut, Marker } from './timelineRecords';

/** Aspect ratios of the picture column; fixed when a project is created. */
export type AspectRatio = '16:9' | '2.35:1' | '2.39:1';

/** The aspect ratios in the order the dialogs offer them. */
export const aspectRatios: readonly AspectRatio[] = ['16:9', '2.35:1', '2.39:1'];

/** Workflow state of a cut. */
export type CutStatus = 'TODO' | 'WIP' | 'OK';

/** How a cut came to be: drawn by hand or made from a marker range. */
export type CutOrigin = 'manual' | 'marker';

/** One drawing layer of a page; its pixels live in the page raster store. */
export interface Layer {
  id: string;
  name: string;
  visible: boolean;
  /** 0 to 100, applied by the renderers as a fraction. */
  opacity: number;
}

/** One sheet page; `index` always equals its position in the page list. */
export interface Page {
  id: string;
  index: number;
  /** Bottom layer first. Never empty. */
  layers: Layer[];
}

/** The sheet template and its pages. */
export interface Sheet {
  template: 'jp5';
  /** Never empty. */
  pages: Page[];
}

/** One storyboard cut, sitting in one row of one page. */
export interface Cut {
  id: string;
  pageId: string;
  /** 0 to 4. */
  row: number;
  status: CutStatus;
  origin: CutOrigin;
  scene?: string;
  take?: string;
  action?: string;
  dialogue?: string;
  sound?: string;
  notes?: string;
  /** First frame, inclusive. */
  start?: number;
  /** Last frame, inclusive. */
  end?: number;
  /** A duration typed in seconds, for a cut without start and end. */
  durationSec?: number;
  still?: number;
  /** The reference image as a data URL. */
  refImage?: string;
  /** 100, 50, 20 or 0; 50 when absent. */
  refOpacity?: number;
  refName?: string;
  /** For marker cuts: the id of the marker opening the range, or "head". */
  sourceMarkerId?: string;
}

/** One storyboard project as the editor holds it in memory. */
export interface Project {
  formatVersion: number;
  templateVersion: number;
  /** Page pixels per point, 1 to 16. */
  resolutionK: number;
  name: string;
  /** Frames per second, 1 to 240, fractional rates allowed. */
  fps: number;
  aspectRatio: AspectRatio;
  creatorName?: string;
  machineName?: string;
  sheet: Sheet;
  /** Always in cut order (see `sortCuts`). */
  cuts: Cut[];
  audioTracks?: AudioTrack[];
  markers?: Marker[];
  inOut?: InOut;
  showSound: boolean;
  /** ISO 8601 in UTC with milliseconds and "Z". */
  createdAt: string;
}

/** A cut's length: frames and seconds, and whether it was typed in seconds. */
export interface CutDuration {
  frames: number;
  seconds: number;
  manual: boolean;
}

/** Rows per sheet page; slot arithmetic uses it throughout the editor. */
export const rowsPerPage = 5;

/** Lowest and highest frame rate a project may have. */
export const fpsMin = 1;
export const fpsMax = 240;
/** Frame rate of the untitled start project and of an unreadable stored rate. */
export const defaultFps = 30;
/** Page resolution of every new project, in pixels per point. */
export const defaultResolutionK = 8;

/** Whether a value is a frame rate a project may carry (1 to 240, fractions allowed). */
export function isValidFps(fps: unknown): fps is number {
  return typeof fps === 'number' && Number.isFinite(fps) && fps >= fpsMin && fps <= fpsMax;
}

/** A stored frame rate as the project keeps it: valid rates stay, anything else becomes 30. */
export function normalizeFps(fps: unknown): number {
  return isValidFps(fps) ? fps : defaultFps;
}

/** A stored resolution as the project keeps it: 1 to 16 stays, anything else becomes 8. */
export function normalizeResolutionK(k: unknown): number {
  return typeof k === 'number' && Number.isFinite(k) && k >= 1 && k <= 16 ? k : defaultResolutionK;
}

/** A new version-4 UUID in its 36-character lower-case form. */
export function newId(): string {
  return crypto.randomUUID();
}

/** Whether a text may serve as an id read from a project file. */
export function isLoadableId(id: unknown): id is string {
  return typeof id === 'string' && /^[A-Za-z0-9_-]{1,80}$/.test(id);
}

/** A new visible, opaque layer. */
export function createLayer(name: string): Layer {
  return { id: newId(), name, visible: true, opacity: 100 };
}

/** A new page with one layer, named "Layer 1" whatever the UI language. */
export function createPage(index: number): Page {
  return { id: newId(), index, layers: [createLayer('Layer 1')] };
}

/** A new project with one page and no cuts. Fails for a frame rate outside 1 to 240. */
export function createProject(
  name: string,
  fps: number,
  aspectRatio: AspectRatio,
  resolutionK: number = defaultResolutionK,
): Project {
  if (!isValidFps(fps)) throw new RangeError(`frame rate out of range: ${fps}`);
  return {
    formatVersion: 3,
    templateVersion: 1,
    resolutionK,
    name,
    fps,
    aspectRatio,
    sheet: { template: 'jp5', pages: [createPage(0)] },
    cuts: [],
    showSound: false,
    createdAt: new Date().toISOString(),
  };
}

/** A new cut in the given row, "TODO" and drawn by hand. */
export function createCut(pageId: string, row: number): Cut {
  return { id: newId(), pageId, row, status: 'TODO', origin: 'manual' };
}

/** The cuts in cut order: by their page's index, then row; cuts of unknown pages last. */
export function sortCuts(cuts: readonly Cut[], pages: readonly Page[]): Cut[] {
  const indexOf = new Map(pages.map((p) => [p.id, p.index]));
  const key = (c: Cut) => indexOf.get(c.pageId) ?? Number.POSITIVE_INFINITY;
  // Array.prototype.sort is stable, so equal cuts keep their order.
  return [...cuts].sort((a, b) => {
    const ka = key(a);
    const kb = key(b);
    if (ka !== kb) return ka < kb ? -1 : 1;
    return a.row - b.row;
  });
}

/** Map from cut id to its number (position in cut order + 1). */
export function cutNumbers(project: Project): Map<string, number> {
  return new Map(project.cuts.map((c, i) => [c.id, i + 1]));
}

/** "CUT" and the number with at least three digits: CUT007, CUT1234. */
export function cutLabel(n: number): string {
  return `CUT${String(n).padStart(3, '0')}`;
}

/** A cut's length; start and end win over a typed duration; none without timing. */
export function cutDuration(
  cut: Pick<Cut, 'start' | 'end' | 'durationSec'>,
  fps: number,
): CutDuration | null {
  if (cut.start !== undefined && cut.end !== undefined) {
    const frames = cut.end - cut.start + 1;
    return { frames, seconds: frames / fps, manual: false };
  }
  if (cut.durationSec !== undefined) {
    return { frames: Math.round(cut.durationSec * fps), seconds: cut.durationSec, manual: true };
  }
  return null;
}

/** The cut in that row of that page, or null. */
export function findCutAt(project: Project, pageId: string, row: number): Cut | null {
  return project.cuts.find((c) => c.pageId === pageId && c.row === row) ?? null;
}

/** A project whose cut of that id is replaced by `cut`, or removed when `cut` is null. */
export function replaceCut(project: Project, cutId: string, cut: Cut | null): Project {
  const rest = project.cuts.filter((c) => c.id !== cutId);
  if (cut) rest.push(cut);
  return { ...project, cuts: sortCuts(rest, project.sheet.pages) };
}

/** Page index × 5 + row of the cut; -1 when its page is not in the project. */
export function slotOfCut(project: Project, cut: Cut): number {
  const page = project.sheet.pages.find((p) => p.id === cut.pageId);
  return page ? page.index * rowsPerPage + cut.row : -1;
}

/** The key naming a row independently of page order: page id, ":", row. */
export function slotKey(pageId: string, row: number): string {
  return `${pageId}:${row}`;
}
