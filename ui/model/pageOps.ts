// Pages are appended at the end of the sheet and deleted anywhere; a page's position only
// changes when pages before it go or come back. These functions keep the project records
// and the page raster store in step; the editor root's commands at the end of the file
// record themselves as undo entries.

import type { PageRasterStore } from './rasterStore';
import { rebaseEdits } from './rebase';
import { createPage, sortCuts, type Cut, type Page, type Project } from './records';
import type { UndoEntry } from './undo';

/** A deleted page as kept for its restoration: record, cuts and the images of its inked layers. */
export interface PageSnapshot {
  page: Page;
  cuts: Cut[];
  /** Layer id to PNG image; blank layers have no entry. */
  blobs: Map<string, Blob>;
}

/** The store operations that add and remove pages. */
export type PageListStore = Pick<PageRasterStore, 'hasPage' | 'registerPage' | 'removePage'>;

/** The store operations page edits need, pixels included. */
export type PageStore = PageListStore & Pick<PageRasterStore, 'exportLayerBlob' | 'importLayerBlob'>;

// Pages with `index` equal to their position again.
function renumber(pages: readonly Page[]): Page[] {
  return pages.map((p, i) => (p.index === i ? p : { ...p, index: i }));
}

function register(store: PageListStore, page: Page): void {
  if (!store.hasPage(page.id))
    store.registerPage(
      page.id,
      page.layers.map((l) => l.id),
    );
}

/** Appends the given page (or a new one) at the end and registers it in the store. */
export function appendPage(
  project: Project,
  store: PageListStore,
  page?: Page,
): { project: Project; page: Page } {
  const count = project.sheet.pages.length;
  const added = page ? { ...page, index: count } : createPage(count);
  register(store, added);
  return {
    project: { ...project, sheet: { ...project.sheet, pages: [...project.sheet.pages, added] } },
    page: added,
  };
}

/** Appends pages in order, each registered in the store unless present. */
export function appendPages(project: Project, store: PageListStore, pages: readonly Page[]): Project {
  let next = project;
  for (const page of pages) next = appendPage(next, store, page).project;
  return next;
}

/** The project without those pages (by id) and their cuts; the store drops them too. */
export function removePages(
  project: Project,
  store: PageListStore,
  pages: readonly Pick<Page, 'id'>[],
): Project {
  const gone = new Set(pages.map((p) => p.id));
  if (!project.sheet.pages.some((p) => gone.has(p.id))) return project;
  for (const id of gone) store.removePage(id);
  const kept = renumber(project.sheet.pages.filter((p) => !gone.has(p.id)));
  return {
    ...project,
    sheet: { ...project.sheet, pages: kept },
    cuts: sortCuts(
      project.cuts.filter((c) => !gone.has(c.pageId)),
      kept,
    ),
  };
}

/** The project without that page and its cuts; the same project for its only page or an unknown id. */
export function removePage(project: Project, store: PageListStore, pageId: string): Project {
  const pages = project.sheet.pages;
  if (pages.length <= 1 || !pages.some((p) => p.id === pageId)) return project;
  return removePages(project, store, [{ id: pageId }]);
}

/** The page record, its cuts and the images of its inked layers; null for an unknown page. */
export async function snapshotPage(
  project: Project,
  store: PageStore,
  pageId: string,
): Promise<PageSnapshot | null> {
  const page = project.sheet.pages.find((p) => p.id === pageId);
  if (!page) return null;
  const blobs = new Map<string, Blob>();
  for (const layer of page.layers) {
    const blob = await store.exportLayerBlob(page.id, layer.id);
    if (blob) blobs.set(layer.id, blob);
  }
  return { page, cuts: project.cuts.filter((c) => c.pageId === pageId), blobs };
}

/** Puts a deleted page back at its old position with its pixels and cuts. */
export async function restorePage(
  project: Project,
  store: PageStore,
  snapshot: PageSnapshot,
): Promise<Project> {
  const { page } = snapshot;
  if (project.sheet.pages.some((p) => p.id === page.id)) return project;
  register(store, page);
  for (const [layerId, blob] of snapshot.blobs) await store.importLayerBlob(page.id, layerId, blob);
  const pages = [...project.sheet.pages];
  pages.splice(Math.min(page.index, pages.length), 0, page);
  const renumbered = renumber(pages);
  const cuts = [...project.cuts.filter((c) => c.pageId !== page.id), ...snapshot.cuts];
  return {
    ...project,
    sheet: { ...project.sheet, pages: renumbered },
    cuts: sortCuts(cuts, renumbered),
  };
}

/** The page to show after deleting one: the next page, else the one before, else the first. */
export function pageAfterDelete(project: Project, pageId: string): string {
  const pages = project.sheet.pages;
  const i = pages.findIndex((p) => p.id === pageId);
  if (i >= 0 && i + 1 < pages.length) return pages[i + 1].id;
  if (i > 0) return pages[i - 1].id;
  return pages[0].id;
}

/** What the root's page commands need of the editor root. */
export interface PageCommandContext {
  /** The latest project, also between renders. */
  project(): Project;
  /** Makes a project the latest one and publishes it. */
  commit(project: Project): void;
  store: PageStore;
  tombstones: Map<string, Cut>;
  undo: { push(entry: UndoEntry): void };
  /** The session's serial lane. */
  lane<T>(operation: () => Promise<T>): Promise<T>;
  /** The UI text of a key. */
  t(key: string, values?: Record<string, unknown>): string;
  askConfirm(message: string): Promise<boolean>;
  currentPageId(): string;
  setCurrentPage(pageId: string): void;
  /** Clears the selected row and closes the cell editor. */
  clearSelection(): void;
}

/** Appends a page and makes it current, as the undoable entry "add page". */
export function addPageAtEnd(ctx: PageCommandContext): void {
  let remembered: Page | undefined;
  const redo = () => {
    const { project, page } = appendPage(ctx.project(), ctx.store, remembered);
    remembered = page;
    ctx.commit(project);
    ctx.setCurrentPage(page.id);
  };
  const undo = () => {
    const id = remembered?.id;
    const current = ctx.project().sheet.pages.find((p) => p.id === id);
    if (!current) return;
    remembered = current;
    const next = removePage(ctx.project(), ctx.store, current.id);
    ctx.tombstones.clear();
    ctx.commit(next);
  };
  redo();
  ctx.undo.push({ label: 'add page', bytes: 0, redo, undo });
}

/** Bytes a "delete page" entry counts besides its images. */
export const deletePageEntryBytes = 1024;

/**
 * Deletes a page after asking, inside the serial lane, as the undoable entry "delete page".
 * False when nothing was deleted (the only page, declined, or gone meanwhile).
 */
export async function deleteSheetPage(ctx: PageCommandContext, pageId: string): Promise<boolean> {
  if (ctx.project().sheet.pages.length <= 1) return false;
  if (!(await ctx.askConfirm(ctx.t('app.confirmDeletePage')))) return false;
  return ctx.lane(async () => {
    const before = ctx.project();
    if (before.sheet.pages.length <= 1) return false;
    const snapshot = await snapshotPage(before, ctx.store, pageId);
    if (!snapshot) return false;
    const redo = () => {
      const project = ctx.project();
      if (project.sheet.pages.length <= 1) return;
      // The page and its cuts as they are when it goes, edits made since the snapshot included.
      const page = project.sheet.pages.find((p) => p.id === pageId);
      if (page) {
        snapshot.page = page;
        snapshot.cuts = project.cuts.filter((c) => c.pageId === pageId);
      }
      const after = pageAfterDelete(project, pageId);
      const next = removePage(project, ctx.store, pageId);
      ctx.tombstones.clear();
      ctx.clearSelection();
      ctx.commit(next);
      if (ctx.currentPageId() === pageId) ctx.setCurrentPage(after);
    };
    const undo = async () => {
      const start = ctx.project();
      const next = await restorePage(start, ctx.store, snapshot);
      ctx.tombstones.clear();
      ctx.commit(rebaseEdits(start, next, ctx.project()));
      ctx.setCurrentPage(pageId);
    };
    redo();
    let bytes = deletePageEntryBytes;
    for (const blob of snapshot.blobs.values()) bytes += blob.size;
    ctx.undo.push({ label: 'delete page', bytes, redo, undo });
    return true;
  });
}
