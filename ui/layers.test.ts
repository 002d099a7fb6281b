// The page's folders depend on each other one way only. Each row of the table may import the
// folders of the rows above it and its own files, never a folder of its own row or below: the
// host client at the bottom, then the document model, the editor's state, the areas built on
// one another, and the shell that puts the program together at the top.

import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, normalize } from 'node:path';
import ts from 'typescript';
import { expect, test } from 'vitest';

const layers: readonly (readonly string[])[] = [
  ['host', 'style'],
  ['model', 'i18n'],
  ['editor'],
  ['jobs', 'sheet'],
  ['timeline', 'shotlist'],
  ['export', 'projects'],
  ['aftereffects'],
  ['dialogs'],
  ['update'],
  ['shell'],
];

// Fakes, kits and the test runner's set-up: test files and benchmarks may import them (and they
// may import any folder), production files never.
const support = new Set(['testing', 'bench']);

// The document model runs without a page framework.
const modelPackages = /^react(-dom|-i18next)?(\/|$)/;

const uiRoot = dirname(new URL(import.meta.url).pathname);
const skipped = new Set(['node_modules', 'dist', 'public']);

function sources(dir: string): string[] {
  return readdirSync(join(uiRoot, dir), { withFileTypes: true }).flatMap((entry) => {
    const path = dir ? `${dir}/${entry.name}` : entry.name;
    if (entry.isDirectory()) return skipped.has(entry.name) ? [] : sources(path);
    return /\.(tsx?|css)$/.test(entry.name) ? [path] : [];
  });
}

/** The specifiers a file imports: modules, dynamic imports, re-exports and style sheets. */
function importsOf(path: string): string[] {
  const text = readFileSync(join(uiRoot, path), 'utf8');
  if (path.endsWith('.css')) return [...text.matchAll(/@import\s+['"]([^'"]+)['"]/g)].map((m) => m[1]);
  return ts.preProcessFile(text, true, true).importedFiles.map((file) => file.fileName);
}

const rowOf = new Map(layers.flatMap((row, index) => row.map((folder) => [folder, index] as const)));
const isTestFile = (path: string) => /\.test\.tsx?$/.test(path) || path.startsWith('bench/');

/** Why `path` may not import `spec`, or null when it may. */
function offence(path: string, spec: string): string | null {
  const from = path.split('/')[0];
  if (!spec.startsWith('.')) {
    return from === 'model' && modelPackages.test(spec) ? 'the model does not use the page framework' : null;
  }
  const target = normalize(join(dirname(path), spec.split('?')[0]));
  if (target.startsWith('..')) return null; // the repository's other sources (scripts, e2e helpers)
  const to = target.split('/')[0];
  if (to === from || !target.includes('/')) return null;
  if (support.has(from)) return null;
  if (support.has(to)) return isTestFile(path) ? null : `only tests use ui/${to}`;
  const fromRow = rowOf.get(from);
  const toRow = rowOf.get(to);
  if (fromRow === undefined) return `ui/${from} is in no row of the layer table`;
  if (toRow === undefined) return `ui/${to} is in no row of the layer table`;
  if (toRow < fromRow) return null;
  return toRow === fromRow ? `ui/${from} and ui/${to} are beside each other` : `ui/${to} is above ui/${from}`;
}

test('every folder of the page is in one row of the layer table or a test support folder', () => {
  expect(rowOf.size).toBe(layers.flat().length);
  const folders = new Set(
    sources('')
      .filter((path) => path.includes('/'))
      .map((path) => path.split('/')[0]),
  );
  const unplaced = [...folders].filter((folder) => !rowOf.has(folder) && !support.has(folder));
  expect(unplaced).toEqual([]);
});

test('no import goes against the layers', () => {
  const offending: string[] = [];
  for (const path of sources('')) {
    if (!path.includes('/')) continue; // the build's own configuration
    for (const spec of importsOf(path)) {
      const why = offence(path, spec);
      if (why) offending.push(`ui/${path} imports "${spec}": ${why}`);
    }
  }
  expect(offending).toEqual([]);
});
