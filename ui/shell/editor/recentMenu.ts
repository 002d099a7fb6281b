// The labels of the Open Recent submenu: a project's name, and where two of the listed
// projects share a name, the folder that holds each project folder as well.

import { dirName, splitPath } from '../../projects/paths';
import { removeRecent, type RecentEntry } from '../../projects/recentProjects';

/** Entries the submenu lists, newest first. */
export const recentMenuSize = 10;

/** The folder that holds the project folder of a manifest path, or "" when there is none. */
export function holderFolderName(file: string): string {
  const projectFolder = dirName(file);
  const holder = dirName(projectFolder);
  return holder === projectFolder ? '' : splitPath(holder).name;
}

/** The first entries of the list with the label each is shown with. */
export function recentMenuLabels(list: readonly RecentEntry[]): { file: string; label: string }[] {
  const shown = list.slice(0, recentMenuSize);
  const counts = new Map<string, number>();
  for (const entry of shown) counts.set(entry.name, (counts.get(entry.name) ?? 0) + 1);
  return shown.map((entry) => {
    const holder = holderFolderName(entry.file);
    const twice = (counts.get(entry.name) ?? 0) > 1;
    return {
      file: entry.file,
      label: twice && holder !== '' ? `${entry.name} \u2014 ${holder}` : entry.name,
    };
  });
}

/** What opening a recent entry needs of the root. */
export interface RecentOpenContext {
  native: boolean;
  pathExists(path: string): Promise<boolean>;
  showMissing(path: string): Promise<void>;
  /** Draws the menus again after the list changed. */
  rerender(): void;
  openProject(file: string): Promise<boolean>;
}

/**
 * Opens a recent project; in the host, a file that is gone is reported and leaves the list
 * instead (a check that cannot be made counts as the file being there).
 */
export async function openRecentEntry(ctx: RecentOpenContext, file: string): Promise<boolean> {
  if (ctx.native && !(await ctx.pathExists(file).catch(() => true))) {
    await ctx.showMissing(file).catch(() => undefined);
    removeRecent(file);
    ctx.rerender();
    return false;
  }
  return ctx.openProject(file);
}
