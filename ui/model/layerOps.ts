// Layer edits of one page: added on top of the stack, deleted, moved, hidden, faded and
// renamed. Adding, deleting and moving are undoable; the layer properties change without
// an undo entry (the root's unsaved-changes signature notices them).

import type { PageRasterStore } from './rasterStore';
import { createLayer, type Layer, type Project } from './records';
import type { UndoEntry } from './undo';

/** Layers on one page at which adding another first asks about memory. */
export const layerWarnCount = 4;

/** The project with one page's layer list replaced; the same project when the list is the same. */
export function withPageLayers(project: Project, pageId: string, layers: Layer[]): Project {
  const pages = project.sheet.pages;
  const i = pages.findIndex((p) => p.id === pageId);
  if (i < 0 || pages[i].layers === layers) return project;
  const next = [...pages];
  next[i] = { ...pages[i], layers };
  return { ...project, sheet: { ...project.sheet, pages: next } };
}

/** The layer list of a page, or null for an unknown page. */
export function pageLayers(project: Project, pageId: string): Layer[] | null {
  return project.sheet.pages.find((p) => p.id === pageId)?.layers ?? null;
}

/** A list with the item at `from` moved to `to`. */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item);
  return next;
}

/** What the root's layer commands need of the editor root. */
export interface LayerCommandContext {
  /** The latest project, also between renders. */
  project(): Project;
  /** Makes a project the latest one and publishes it. */
  commit(project: Project): void;
  store: Pick<
    PageRasterStore,
    'addLayer' | 'removeLayer' | 'hasLayer' | 'exportLayerBlob' | 'importLayerBlob'
  >;
  undo: { push(entry: UndoEntry): void };
  /** The UI text of a key. */
  t(key: string, values?: Record<string, unknown>): string;
  askConfirm(message: string): Promise<boolean>;
  currentPageId(): string;
  /** Makes a layer the one drawn on for its page. */
  setActiveLayer(pageId: string, layerId: string): void;
}

/** Replaces a page's layer list by change(list), without an undo entry. */
export function updatePageLayers(
  ctx: Pick<LayerCommandContext, 'project' | 'commit'>,
  pageId: string,
  change: (layers: Layer[]) => Layer[],
): void {
  const project = ctx.project();
  const layers = pageLayers(project, pageId);
  if (!layers) return;
  const next = withPageLayers(project, pageId, change(layers));
  if (next !== project) ctx.commit(next);
}

/** One layer's properties changed; the list itself stays as it is when the layer is unknown. */
export function setLayerProps(layers: Layer[], layerId: string, props: Partial<Omit<Layer, 'id'>>): Layer[] {
  const i = layers.findIndex((l) => l.id === layerId);
  if (i < 0) return layers;
  const next = [...layers];
  next[i] = { ...layers[i], ...props };
  return next;
}

/**
 * Adds a layer on top of the current page's stack and makes it the one drawn on, as the
 * undoable entry "add layer". Asks first when the page already has `layerWarnCount` layers.
 * False when nothing was added.
 */
export async function addLayerToPage(ctx: LayerCommandContext): Promise<boolean> {
  const pageId = ctx.currentPageId();
  const layers = pageLayers(ctx.project(), pageId);
  if (!layers) return false;
  if (layers.length >= layerWarnCount) {
    if (!(await ctx.askConfirm(ctx.t('app.layerLimit', { n: layerWarnCount })))) return false;
  }
  const current = pageLayers(ctx.project(), pageId);
  if (!current) return false;
  const position = current.length;
  const layer = createLayer(ctx.t('app.layerName', { n: position + 1 }));
  const redo = () => {
    if (!ctx.store.hasLayer(pageId, layer.id)) ctx.store.addLayer(pageId, layer.id);
    updatePageLayers(ctx, pageId, (list) => {
      const next = [...list];
      next.splice(Math.min(position, next.length), 0, layer);
      return next;
    });
    ctx.setActiveLayer(pageId, layer.id);
  };
  const undo = () => {
    ctx.store.removeLayer(pageId, layer.id);
    updatePageLayers(ctx, pageId, (list) => list.filter((l) => l.id !== layer.id));
  };
  redo();
  ctx.undo.push({ label: 'add layer', bytes: 0, redo, undo });
  return true;
}

/**
 * Deletes a layer of the current page as the undoable entry "delete layer"; asks first only
 * when the layer holds ink. Nothing happens to a page's only layer. False when nothing was deleted.
 */
export async function deleteLayerFromPage(ctx: LayerCommandContext, layerId: string): Promise<boolean> {
  const pageId = ctx.currentPageId();
  const layers = pageLayers(ctx.project(), pageId);
  if (!layers || layers.length <= 1) return false;
  const position = layers.findIndex((l) => l.id === layerId);
  if (position < 0) return false;
  const record = layers[position];
  const image = await ctx.store.exportLayerBlob(pageId, layerId);
  if (image && !(await ctx.askConfirm(ctx.t('app.deleteLayer', { name: record.name })))) return false;
  // The question may have stayed open while the page changed.
  const now = pageLayers(ctx.project(), pageId);
  if (!now || now.length <= 1 || !now.some((l) => l.id === layerId)) return false;
  const redo = () => {
    ctx.store.removeLayer(pageId, layerId);
    updatePageLayers(ctx, pageId, (list) => list.filter((l) => l.id !== layerId));
  };
  const undo = async () => {
    if (!ctx.store.hasLayer(pageId, layerId)) ctx.store.addLayer(pageId, layerId);
    if (image) await ctx.store.importLayerBlob(pageId, layerId, image);
    updatePageLayers(ctx, pageId, (list) => {
      const next = list.filter((l) => l.id !== layerId);
      next.splice(Math.min(position, next.length), 0, record);
      return next;
    });
  };
  redo();
  ctx.undo.push({ label: 'delete layer', bytes: image?.size ?? 0, redo, undo });
  return true;
}

/**
 * Moves a layer of the current page by delta positions as the undoable entry "move layer".
 * Nothing happens for an unknown layer or a position outside the list.
 */
export function moveLayerOnPage(ctx: LayerCommandContext, layerId: string, delta: number): boolean {
  const pageId = ctx.currentPageId();
  const layers = pageLayers(ctx.project(), pageId);
  if (!layers) return false;
  const from = layers.findIndex((l) => l.id === layerId);
  const to = from + delta;
  if (from < 0 || to < 0 || to >= layers.length || to === from) return false;
  const move = (target: number) =>
    updatePageLayers(ctx, pageId, (list) => {
      const i = list.findIndex((l) => l.id === layerId);
      return i < 0 || target >= list.length ? list : moveItem(list, i, target);
    });
  const redo = () => move(to);
  const undo = () => move(from);
  redo();
  ctx.undo.push({ label: 'move layer', bytes: 0, redo, undo });
  return true;
}
