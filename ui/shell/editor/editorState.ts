// Small pure rules of the editor root's state: which page is current, which layer is drawn
// on, where a slot lies, and the texts the root shows for the clock and busy progress.

import { rowsPerPage, type Page, type Project } from '../../model/records';

/** Whether two values have the same JSON text; edits use it to drop a change that alters nothing. */
export function sameJson(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Local time as hh:mm, both parts two digits. */
export function formatClockTime(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** The page with that id, or the first page when none has it. */
export function currentPageOf(project: Project, currentPageId: string): Page {
  const pages = project.sheet.pages;
  return pages.find((p) => p.id === currentPageId) ?? pages[0];
}

/** The layer drawn on for a page: its entry in `activeLayers` when that layer exists, else the first layer. */
export function activeLayerIdOf(page: Page, activeLayers: ReadonlyMap<string, string>): string {
  const chosen = activeLayers.get(page.id);
  return chosen !== undefined && page.layers.some((l) => l.id === chosen) ? chosen : page.layers[0].id;
}

/** The page and row of a slot, or null when the project has no page there. */
export function slotPosition(project: Project, slot: number): { pageId: string; row: number } | null {
  if (!Number.isInteger(slot) || slot < 0) return null;
  const page = project.sheet.pages[Math.floor(slot / rowsPerPage)];
  return page ? { pageId: page.id, row: slot % rowsPerPage } : null;
}

/** The busy overlay's text for a progress report from 0 to 1: the label, a space and whole percent. */
export function busyProgressLabel(label: string, progress: number): string {
  return `${label} ${Math.round(progress * 100)}%`;
}

/** The text of a failure as a message box shows it: an Error's message, anything else as text. */
export function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
