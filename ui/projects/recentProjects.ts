// The recent-projects list: the manifests the user saved, opened or created last, newest
// first, shared by every window through the web view's local storage. Storage trouble is
// never reported: an unreadable list reads as empty and an unwritable one stays as it was.

import { splitPath } from './paths';

/** One remembered project. */
export interface RecentEntry {
  /** Full path of the project's ".tspl" manifest. */
  file: string;
  /** The project's name when the entry was made. */
  name: string;
  /** Milliseconds since 1970. */
  openedAt: number;
}

/** Local-storage key of the list. */
export const recentStorageKey = 'tessaplan.recent.v1';

/** Most entries kept. */
export const recentMax = 20;

/** Whether two paths name the same project: "/" read as "\", letter case ignored. */
export function samePath(a: string, b: string): boolean {
  const key = (path: string) => path.replaceAll('/', '\\').toLowerCase();
  return key(a) === key(b);
}

function isEntry(value: unknown): value is RecentEntry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Partial<RecentEntry>;
  return typeof entry.file === 'string' && typeof entry.name === 'string';
}

/** The stored list, newest first, without elements that lack a text file or name. */
export function loadRecent(): RecentEntry[] {
  try {
    const stored: unknown = JSON.parse(globalThis.localStorage.getItem(recentStorageKey) ?? '[]');
    return Array.isArray(stored) ? stored.filter(isEntry) : [];
  } catch {
    return [];
  }
}

/** Stores the first entries of the list. */
export function storeRecent(list: readonly RecentEntry[]): void {
  try {
    globalThis.localStorage.setItem(recentStorageKey, JSON.stringify(list.slice(0, recentMax)));
  } catch {
    // a full or missing storage keeps the list it had
  }
}

/** Puts the project first, replacing any entry of the same path; answers the new list. */
export function addRecent(file: string, name: string, openedAt: number = Date.now()): RecentEntry[] {
  const list = [{ file, name, openedAt }, ...loadRecent().filter((entry) => !samePath(entry.file, file))];
  storeRecent(list);
  return list.slice(0, recentMax);
}

/** Drops the entry of that path; answers the remaining list. */
export function removeRecent(file: string): RecentEntry[] {
  const list = loadRecent().filter((entry) => !samePath(entry.file, file));
  storeRecent(list);
  return list;
}

/** How a project was opened, as far as the recent list cares. */
export interface OpenedProject {
  /** The path the user opened. */
  path: string;
  /** The project's ".tspl" manifest, or null when it has none. */
  file: string | null;
  fromAutosave: boolean;
  converted: boolean;
}

/**
 * Adds an opened project to the list unless it came from an autosave or a conversion. A project
 * opened from its "project.json" is listed only once its ".tspl" exists: until its first save
 * there is nothing at that path to open again. Answers whether the project was listed.
 */
export async function addRecentAfterOpen(
  opened: OpenedProject,
  name: string,
  exists: (path: string) => Promise<boolean>,
): Promise<boolean> {
  if (opened.file === null || opened.fromAutosave || opened.converted) return false;
  if (splitPath(opened.path).name.toLowerCase() === 'project.json' && !(await exists(opened.file)))
    return false;
  addRecent(opened.file, name);
  return true;
}
