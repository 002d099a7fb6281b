// Property runs over damaged and hostile manifests: opening one either fails with the
// manifest's own error or gives a project the editor can hold, and saving that project and
// opening it again gives the same project (reading normalises once and for all).

import { readFileSync } from 'node:fs';
import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { isValidFps, type Project } from '../model/records';
import { serializeManifest } from './manifest';
import { decodeProject, ManifestError, parseManifest, readLayerFiles } from './manifestReader';

const golden = readFileSync(new URL('./fixtures/golden.tspl', import.meta.url), 'utf8');
const goldenValue: unknown = JSON.parse(golden);
const png = 'iVBORw0KGgo=';

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

// Every path into the golden manifest, so a mutation can reach any member at any depth.
function paths(value: unknown, at: (string | number)[] = []): (string | number)[][] {
  const here = [at];
  if (Array.isArray(value)) return here.concat(...value.map((v, i) => paths(v, [...at, i])));
  if (value !== null && typeof value === 'object')
    return here.concat(...Object.entries(value).map(([k, v]) => paths(v, [...at, k])));
  return here;
}
const goldenPaths = paths(goldenValue);

function replaced(path: (string | number)[], value: Json): string {
  if (path.length === 0) return JSON.stringify(value);
  const copy = structuredClone(goldenValue) as Record<string | number, unknown>;
  let node = copy;
  for (const key of path.slice(0, -1)) node = node[key] as Record<string | number, unknown>;
  node[path[path.length - 1]] = value;
  return JSON.stringify(copy);
}

function holdable(project: Project): void {
  expect(isValidFps(project.fps)).toBe(true);
  expect(project.sheet.pages.length).toBeGreaterThan(0);
  const pageIds = new Set(project.sheet.pages.map((p) => p.id));
  const slots = new Set<string>();
  for (const cut of project.cuts) {
    expect(pageIds.has(cut.pageId)).toBe(true);
    const slot = `${cut.pageId}/${cut.row}`;
    expect(slots.has(slot)).toBe(false);
    slots.add(slot);
  }
}

async function openOrRefuse(text: string): Promise<void> {
  let project: Project;
  try {
    project = await decodeProject(text, () => png);
  } catch (error) {
    expect(error).toBeInstanceOf(ManifestError);
    return;
  }
  holdable(project);
  const refs = new Map(
    parseManifest(text).cuts.flatMap((c) => (c.refImage ? [[c.id, c.refImage] as const] : [])),
  );
  const saved = serializeManifest(project, { layerFiles: readLayerFiles(text) ?? new Map(), refs }).json;
  expect(await decodeProject(saved, () => png)).toEqual(project);
}

describe('opening damaged manifests', () => {
  test('any member replaced by any JSON value', async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.integer({ min: 0, max: goldenPaths.length - 1 }),
        fc.jsonValue() as fc.Arbitrary<Json>,
        (at, value) => openOrRefuse(replaced(goldenPaths[at], value)),
      ),
      { numRuns: 3000, seed: 20261213 },
    );
  });

  test('the text cut short or with characters put in', async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.nat({ max: golden.length }),
        fc.string({ maxLength: 8 }),
        fc.boolean(),
        (at, inserted, cut) =>
          openOrRefuse(cut ? golden.slice(0, at) : golden.slice(0, at) + inserted + golden.slice(at)),
      ),
      { numRuns: 2000, seed: 20261214 },
    );
  });
});
