import { afterEach, expect, test } from 'vitest';
import { context2d } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import { PageRasterStore } from '../model/rasterStore';
import { fixtureProject } from '../testing/autosaveFixtures';
import { readAutosave } from './autosaveReader';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { writeAutosave } from './autosaveWriter';

let host: FakeHost | undefined;
afterEach(() => host?.bridge.remove());

const pagePx = pagePixelSize(1);

function storeFor(project: ReturnType<typeof fixtureProject>): PageRasterStore {
  const store = new PageRasterStore(pagePx);
  for (const page of project.sheet.pages)
    store.registerPage(
      page.id,
      page.layers.map((layer) => layer.id),
    );
  return store;
}

async function pixels(store: PageRasterStore, pageId: string, layerId: string): Promise<Uint8ClampedArray> {
  const canvas = await store.getLayerCanvas(pageId, layerId);
  return context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data;
}

// The index of the first differing byte, or -1 when both pictures are the same.
function firstDifference(a: Uint8ClampedArray, b: Uint8ClampedArray): number {
  if (a.length !== b.length) return 0;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return i;
  return -1;
}

test('the pixels drawn into a never-saved project come back from its autosave', async () => {
  host = installFakeHost({ dataDir: '/data' });
  const project = fixtureProject();
  const drawn = storeFor(project);
  for (const [pageId, layerId, colour] of [
    ['p1', 'a', '#1a237e'],
    ['p2', 'c', '#fe4000'],
  ]) {
    const canvas = await drawn.getLayerCanvas(pageId, layerId);
    const ctx = context2d(canvas);
    ctx.fillStyle = colour;
    ctx.fillRect(40, 60, 120, 30);
    drawn.markDirty(pageId, layerId, { x: 40, y: 60, w: 120, h: 30 });
  }

  const path = await writeAutosave(null, project, drawn, 10, () => null);
  const loaded = await readAutosave(path);
  const restored = storeFor(loaded.project);
  for (const page of loaded.project.sheet.pages) {
    for (const layer of page.layers) {
      const rel = loaded.layerRel(page.id, layer.id);
      const bytes = rel === null ? null : await loaded.readFile(rel);
      if (bytes)
        await restored.importLayerBlob(
          page.id,
          layer.id,
          new Blob([new Uint8Array(bytes)], { type: 'image/png' }),
        );
    }
  }
  await loaded.release();

  expect(loaded.layerRel('p1', 'b')).toBeNull();
  for (const [pageId, layerId] of [
    ['p1', 'a'],
    ['p1', 'b'],
    ['p2', 'c'],
  ]) {
    expect(
      firstDifference(await pixels(restored, pageId, layerId), await pixels(drawn, pageId, layerId)),
    ).toBe(-1);
  }
  const inked = await pixels(restored, 'p2', 'c');
  expect(inked[(70 * pagePx.w + 50) * 4 + 3]).toBe(255);
});
