import { describe, expect, it } from 'vitest';
import { context2d } from './canvas';
import { pagePixelSize } from './geometry';
import {
  addLayerToPage,
  deleteLayerFromPage,
  moveLayerOnPage,
  setLayerProps,
  updatePageLayers,
  type LayerCommandContext,
} from './layerOps';
import { PageRasterStore } from './rasterStore';
import { createLayer, createPage, createProject, type Project } from './records';
import { UndoManager } from './undo';

function sheet(layerCount: number): { project: Project; store: PageRasterStore } {
  const base = createProject('T', 24, '16:9', 1);
  const first = createPage(0);
  const layers = [
    first.layers[0],
    ...Array.from({ length: layerCount - 1 }, (_, i) => createLayer(`Layer ${i + 2}`)),
  ];
  const other = createPage(1);
  const pages = [{ ...first, layers }, other];
  const store = new PageRasterStore(pagePixelSize(1));
  for (const p of pages)
    store.registerPage(
      p.id,
      p.layers.map((l) => l.id),
    );
  return { project: { ...base, sheet: { template: 'jp5', pages } }, store };
}

function fixture(project: Project, store: PageRasterStore, answer = true) {
  let current = project;
  const asked: string[] = [];
  const active = new Map<string, string>();
  const undo = new UndoManager();
  const ctx: LayerCommandContext = {
    project: () => current,
    commit: (p) => void (current = p),
    store,
    undo,
    t: (key, values) => (key === 'app.layerName' ? `Layer ${values?.n}` : `${key} ${JSON.stringify(values)}`),
    askConfirm: async (m) => {
      asked.push(m);
      return answer;
    },
    currentPageId: () => project.sheet.pages[0].id,
    setActiveLayer: (pageId, layerId) => void active.set(pageId, layerId),
  };
  const names = () => current.sheet.pages[0].layers.map((l) => l.name);
  return { ctx, undo, asked, active, names, project: () => current };
}

describe('adding layers', () => {
  it('adds on top without asking below four layers, and undoes and redoes', async () => {
    const { project, store } = sheet(3);
    const page = project.sheet.pages[0];
    const f = fixture(project, store);
    expect(await addLayerToPage(f.ctx)).toBe(true);
    expect(f.asked).toEqual([]);
    expect(f.names()).toEqual(['Layer 1', 'Layer 2', 'Layer 3', 'Layer 4']);
    const added = f.project().sheet.pages[0].layers[3];
    expect(f.active.get(page.id)).toBe(added.id);
    expect(store.hasLayer(page.id, added.id)).toBe(true);
    expect(f.undo.top?.label).toBe('add layer');

    await f.undo.undo();
    expect(f.names()).toHaveLength(3);
    expect(store.hasLayer(page.id, added.id)).toBe(false);
    await f.undo.redo();
    expect(f.project().sheet.pages[0].layers[3].id).toBe(added.id);
    expect(f.project().sheet.pages[1]).toBe(project.sheet.pages[1]);
  });

  it('asks before a fifth layer and adds nothing when declined', async () => {
    const { project, store } = sheet(4);
    const no = fixture(project, store, false);
    expect(await addLayerToPage(no.ctx)).toBe(false);
    expect(no.asked).toEqual(['app.layerLimit {"n":4}']);
    expect(no.project()).toBe(project);

    const yes = fixture(project, store);
    expect(await addLayerToPage(yes.ctx)).toBe(true);
    expect(yes.names().at(-1)).toBe('Layer 5');
  });
});

describe('deleting layers', () => {
  it('deletes a blank layer without asking, and never the only layer', async () => {
    const { project, store } = sheet(2);
    const f = fixture(project, store);
    const [bottom, top] = project.sheet.pages[0].layers;
    expect(await deleteLayerFromPage(f.ctx, top.id)).toBe(true);
    expect(f.asked).toEqual([]);
    expect(f.undo.top).toMatchObject({ label: 'delete layer', bytes: 0 });
    expect(await deleteLayerFromPage(f.ctx, bottom.id)).toBe(false);
    expect(f.names()).toEqual(['Layer 1']);
  });

  it('asks before deleting an inked layer; undo brings its pixels back under the same id and position', async () => {
    const { project, store } = sheet(3);
    const page = project.sheet.pages[0];
    const middle = page.layers[1];
    const canvas = await store.getLayerCanvas(page.id, middle.id);
    context2d(canvas).fillStyle = 'red';
    context2d(canvas).fillRect(10, 10, 30, 30);
    store.markDirty(page.id, middle.id, { x: 10, y: 10, w: 30, h: 30 });

    const f = fixture(project, store);
    expect(await deleteLayerFromPage(f.ctx, middle.id)).toBe(true);
    expect(f.asked).toEqual(['app.deleteLayer {"name":"Layer 2"}']);
    expect(store.hasLayer(page.id, middle.id)).toBe(false);
    expect(f.undo.top!.bytes).toBeGreaterThan(0);

    await f.undo.undo();
    expect(f.project().sheet.pages[0].layers).toEqual(page.layers);
    // The page is live: the layer comes back at full size by itself, not only as its mip.
    await expect.poll(() => store.peekLayerCanvas(page.id, middle.id)).not.toBeNull();
    const back = store.peekLayerCanvas(page.id, middle.id)!;
    expect([...context2d(back).getImageData(20, 20, 1, 1).data]).toEqual([255, 0, 0, 255]);
  });

  it('keeps an inked layer when the question is declined', async () => {
    const { project, store } = sheet(2);
    const page = project.sheet.pages[0];
    const canvas = await store.getLayerCanvas(page.id, page.layers[1].id);
    context2d(canvas).fillRect(0, 0, 5, 5);
    store.markDirty(page.id, page.layers[1].id, { x: 0, y: 0, w: 5, h: 5 });
    const f = fixture(project, store, false);
    expect(await deleteLayerFromPage(f.ctx, page.layers[1].id)).toBe(false);
    expect(f.project()).toBe(project);
  });
});

describe('moving layers and changing their properties', () => {
  it('moves a layer within the stack and back; the top layer does not move up', async () => {
    const { project, store } = sheet(3);
    const f = fixture(project, store);
    const [, , top] = project.sheet.pages[0].layers;
    expect(moveLayerOnPage(f.ctx, top.id, 1)).toBe(false);
    expect(moveLayerOnPage(f.ctx, 'unknown', -1)).toBe(false);
    expect(f.undo.top).toBeNull();

    expect(moveLayerOnPage(f.ctx, top.id, -1)).toBe(true);
    expect(f.names()).toEqual(['Layer 1', 'Layer 3', 'Layer 2']);
    expect(store.layerIds(project.sheet.pages[0].id)).toEqual(project.sheet.pages[0].layers.map((l) => l.id));
    await f.undo.undo();
    expect(f.names()).toEqual(['Layer 1', 'Layer 2', 'Layer 3']);
    await f.undo.redo();
    expect(f.names()).toEqual(['Layer 1', 'Layer 3', 'Layer 2']);
  });

  it('changes visibility, opacity and name without an undo entry', () => {
    const { project, store } = sheet(2);
    const f = fixture(project, store);
    const page = project.sheet.pages[0];
    const id = page.layers[1].id;
    updatePageLayers(f.ctx, page.id, (layers) =>
      setLayerProps(layers, id, { visible: false, opacity: 30, name: 'Ink' }),
    );
    expect(f.project().sheet.pages[0].layers[1]).toEqual({ id, name: 'Ink', visible: false, opacity: 30 });
    expect(f.undo.top).toBeNull();
    const changed = f.project();
    updatePageLayers(f.ctx, page.id, (layers) => setLayerProps(layers, 'unknown', { visible: true }));
    expect(f.project()).toBe(changed);
  });
});
