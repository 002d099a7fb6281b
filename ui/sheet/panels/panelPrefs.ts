// The side panel's remembered tab and width, kept in local storage across runs.

/** The side panel's tabs. */
export const panelTabs = ['cut', 'layers', 'pages'] as const;
/** One tab of the side panel. */
export type PanelTab = (typeof panelTabs)[number];

/** Storage key of the chosen tab. */
export const panelTabKey = 'tessaplan.sheet.panelTab';
/** Storage key of the panel width. */
export const panelWidthKey = 'tessaplan.sheet.panelWidth';
/** Width at start and after a reset, in CSS px. */
export const defaultPanelWidth = 236;
/** Narrowest the panel may be. */
export const minPanelWidth = 220;

/** The part of the Storage interface the panel uses. */
export interface PanelStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The page's local storage, or null where there is none. */
export function pageStorage(): PanelStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function read(storage: PanelStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(storage: PanelStorage | null, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // The choice then lasts for this run only.
  }
}

/** The stored tab; "cut" for anything else or an unreadable storage. */
export function readPanelTab(storage: PanelStorage | null): PanelTab {
  const stored = read(storage, panelTabKey);
  return (panelTabs as readonly string[]).includes(stored ?? '') ? (stored as PanelTab) : 'cut';
}

/** Remembers the chosen tab. */
export function storePanelTab(storage: PanelStorage | null, tab: PanelTab): void {
  write(storage, panelTabKey, tab);
}

/** Widest the panel may be in a window of that width: half of it, within 220..720. */
export function maxPanelWidth(windowWidth: number): number {
  return Math.max(minPanelWidth, Math.min(720, Math.round(windowWidth * 0.5)));
}

/** A width kept within the limits of a window of that width. */
export function clampPanelWidth(width: number, windowWidth: number): number {
  return Math.min(maxPanelWidth(windowWidth), Math.max(minPanelWidth, Math.round(width)));
}

/** The stored width: a number of at least 220, capped to the window's maximum; else 236. */
export function readPanelWidth(storage: PanelStorage | null, windowWidth: number): number {
  const text = read(storage, panelWidthKey);
  const stored = text === null || text.trim() === '' ? NaN : Number(text);
  if (!Number.isFinite(stored) || stored < minPanelWidth) return defaultPanelWidth;
  return Math.min(Math.round(stored), maxPanelWidth(windowWidth));
}

/** Remembers a width as a whole number. */
export function storePanelWidth(storage: PanelStorage | null, width: number): void {
  write(storage, panelWidthKey, String(Math.round(width)));
}
