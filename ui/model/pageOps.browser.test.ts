import { describe, expect, it } from 'vitest';
import { context2d } from './canvas';
import { pagePixelSize } from './geometry';
import { addPageAtEnd, deleteSheetPage, removePage, type PageCommandContext } from './pageOps';
import { PageRasterStore } from './rasterStore';
import {
  createCut,
  createLayer,
  createPage,
  createProject,
  cutNumbers,
  type Cut,
  type Project,
} from './records';
import { UndoManager } from './undo';

function sheet(pageCount: number): { project: Project; store: PageRasterStore } {
  const base = createProject('T', 24, '16:9', 1);
  const pages = Array.from({ length: pageCount }, (_, i) => {
    const page = createPage(i);
    return { ...page, layers: [...page.layers, createLayer('Layer 2')] };
  });
  const store = new PageRasterStore(pagePixelSize(1));
  for (const p of pages)
    store.registerPage(
      p.id,
      p.layers.map((l) => l.id),
    );
  const cuts = pages.flatMap((p) => [createCut(p.id, 0), createCut(p.id, 3)]);
  return { project: { ...base, sheet: { template: 'jp5', pages }, cuts }, store };
}

async function paint(store: PageRasterStore, pageId: string, layerId: string, color: string) {
  const canvas = await store.getLayerCanvas(pageId, layerId);
  const ctx = context2d(canvas);
  ctx.fillStyle = color;
  ctx.fillRect(100, 300, 50, 40);
  store.markDirty(pageId, layerId, { x: 100, y: 300, w: 50, h: 40 });
}

async function pixel(store: PageRasterStore, pageId: string, layerId: string): Promise<string> {
  const canvas = await store.getLayerCanvas(pageId, layerId);
  return [...context2d(canvas).getImageData(120, 320, 1, 1).data].join(',');
}

function fixture(project: Project, store: PageRasterStore, answer = true) {
  let current = project;
  let currentPage = project.sheet.pages[0].id;
  const asked: string[] = [];
  let cleared = 0;
  let tail: Promise<unknown> = Promise.resolve();
  const undo = new UndoManager();
  const ctx: PageCommandContext = {
    project: () => current,
    commit: (p) => void (current = p),
    store,
    tombstones: new Map<string, Cut>([['x:1', createCut('x', 1)]]),
    undo,
    lane: (op) => {
      const r = tail.then(op);
      tail = r.catch(() => undefined);
      return r;
    },
    t: (key) => key,
    askConfirm: async (m) => {
      asked.push(m);
      return answer;
    },
    currentPageId: () => currentPage,
    setCurrentPage: (id) => void (currentPage = id),
    clearSelection: () => void cleared++,
  };
  return { ctx, undo, asked, project: () => current, page: () => currentPage, cleared: () => cleared };
}

describe('deleting and restoring pages', () => {
  it('deletes the current middle page and brings it back with its pixels and cuts', async () => {
    const { project, store } = sheet(3);
    const [a, b, c] = project.sheet.pages;
    await paint(store, b.id, b.layers[1].id, 'red');
    await paint(store, c.id, c.layers[0].id, 'blue');
    const f = fixture(project, store);
    f.ctx.setCurrentPage(b.id);

    expect(await deleteSheetPage(f.ctx, b.id)).toBe(true);
    expect(f.asked).toEqual(['app.confirmDeletePage']);
    expect(f.page()).toBe(c.id);
    expect(f.ctx.tombstones.size).toBe(0);
    expect(f.cleared()).toBe(1);
    const after = f.project();
    expect(after.sheet.pages.map((p) => [p.id, p.index])).toEqual([
      [a.id, 0],
      [c.id, 1],
    ]);
    expect(store.hasPage(b.id)).toBe(false);
    const lastCut = project.cuts[5];
    expect(cutNumbers(after).get(lastCut.id)).toBe(4);
    expect(f.undo.top?.label).toBe('delete page');
    expect(f.undo.top!.bytes).toBeGreaterThan(1024);

    f.ctx.setCurrentPage(a.id);
    await f.undo.undo();
    expect(f.project().sheet.pages).toEqual(project.sheet.pages);
    expect(f.project().cuts).toEqual(project.cuts);
    expect(f.page()).toBe(b.id);
    expect(await pixel(store, b.id, b.layers[1].id)).toBe('255,0,0,255');
    expect(await pixel(store, b.id, b.layers[0].id)).toBe('0,0,0,0');
    expect(await pixel(store, c.id, c.layers[0].id)).toBe('0,0,255,255');

    await f.undo.redo();
    expect(f.project().sheet.pages.map((p) => p.id)).toEqual([a.id, c.id]);
  });

  it("keeps a scene typed on another page while the undo waits for the deleted page's pixels", async () => {
    const { project, store } = sheet(3);
    const [a, b] = project.sheet.pages;
    await paint(store, b.id, b.layers[0].id, 'red');
    const f = fixture(project, store);
    await deleteSheetPage(f.ctx, b.id);
    const typedOn = project.cuts[0];
    const importBlob = store.importLayerBlob.bind(store);
    store.importLayerBlob = async (...args) => {
      const p = f.project();
      f.ctx.commit({ ...p, cuts: p.cuts.map((c) => (c.id === typedOn.id ? { ...c, scene: 'typed' } : c)) });
      return importBlob(...args);
    };
    await f.undo.undo();
    expect(f.project().sheet.pages.map((p) => p.id)).toEqual(project.sheet.pages.map((p) => p.id));
    expect(f.project().cuts.find((c) => c.id === typedOn.id)?.scene).toBe('typed');
    expect(f.project().cuts.filter((c) => c.pageId === b.id)).toHaveLength(2);
    expect(typedOn.pageId).toBe(a.id);
    expect(await pixel(store, b.id, b.layers[0].id)).toBe('255,0,0,255');
  });

  it('shows the page before a deleted last page', async () => {
    const { project, store } = sheet(2);
    const f = fixture(project, store);
    f.ctx.setCurrentPage(project.sheet.pages[1].id);
    await deleteSheetPage(f.ctx, project.sheet.pages[1].id);
    expect(f.page()).toBe(project.sheet.pages[0].id);
  });

  it('neither asks nor deletes the only page; a declined question changes nothing', async () => {
    const one = sheet(1);
    const f = fixture(one.project, one.store);
    expect(await deleteSheetPage(f.ctx, one.project.sheet.pages[0].id)).toBe(false);
    expect(f.asked).toEqual([]);
    expect(removePage(one.project, one.store, one.project.sheet.pages[0].id)).toBe(one.project);

    const two = sheet(2);
    const g = fixture(two.project, two.store, false);
    expect(await deleteSheetPage(g.ctx, two.project.sheet.pages[0].id)).toBe(false);
    expect(g.project()).toBe(two.project);
    expect(g.undo.top).toBeNull();
  });
});

describe('adding a page', () => {
  it('appends a page and makes it current; undo removes it, redo brings the same id back blank', async () => {
    const { project, store } = sheet(1);
    const f = fixture(project, store);
    addPageAtEnd(f.ctx);
    const added = f.project().sheet.pages[1];
    expect(added.index).toBe(1);
    expect(f.page()).toBe(added.id);
    expect(store.hasPage(added.id)).toBe(true);
    await paint(store, added.id, added.layers[0].id, 'red');

    await f.undo.undo();
    expect(f.project().sheet.pages).toHaveLength(1);
    expect(store.hasPage(added.id)).toBe(false);
    expect(f.ctx.tombstones.size).toBe(0);

    await f.undo.redo();
    expect(f.project().sheet.pages[1].id).toBe(added.id);
    expect(await pixel(store, added.id, added.layers[0].id)).toBe('0,0,0,0');
  });
});
