import { readFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import { createProject, type Cut, type Project } from '../model/records';
import { layerKey, serializeManifest } from './manifest';
import {
  decodeProject,
  layerFileResolver,
  ManifestError,
  parseManifest,
  readLayerFiles,
} from './manifestReader';

const golden = readFileSync(new URL('./fixtures/golden.tspl', import.meta.url), 'utf8');
const png = 'iVBORw0KGgo=';

// The stored paths a save answered for the golden project, read back from its own text.
function storedOptions(text: string) {
  const project = parseManifest(text);
  const refs = new Map(project.cuts.flatMap((c) => (c.refImage ? [[c.id, c.refImage] as const] : [])));
  return { layerFiles: readLayerFiles(text)!, refs };
}

describe('manifest round trip', () => {
  test('writing what was read gives the same bytes', async () => {
    const project = await decodeProject(golden, () => png);
    expect(project.cuts[0].refImage).toBe(`data:image/png;base64,${png}`);
    expect(serializeManifest(project, storedOptions(golden)).json).toBe(golden);
  });

  test('write, read, write is stable for a new project with edits', async () => {
    const base = createProject('Film', 30, '16:9');
    const page = base.sheet.pages[0];
    const project: Project = {
      ...base,
      cuts: [
        {
          id: 'c1',
          pageId: page.id,
          row: 1,
          status: 'TODO',
          origin: 'manual',
          refImage: `data:image/jpeg;base64,${png}`,
          refName: 'a.JPG',
        },
      ],
      markers: [{ id: 'm', timeSec: 3 }],
    };
    const layerFiles = new Map([
      [layerKey(page.id, page.layers[0].id), `Pages/${page.id}/${page.layers[0].id}-0011223344556677.png`],
    ]);
    const refs = new Map([['c1', 'Refs/a-0123456789abcdef.jpg']]);
    const first = serializeManifest(project, { layerFiles, refs });
    expect(first.refFiles).toEqual([{ relPath: 'Refs/a.jpg', base64: png, cutId: 'c1' }]);
    const reread = await decodeProject(first.json, (path) =>
      path === 'Refs/a-0123456789abcdef.jpg' ? png : null,
    );
    expect(reread.cuts[0].refImage).toBe(`data:image/jpeg;base64,${png}`);
    expect(serializeManifest(reread, { layerFiles, refs }).json).toBe(first.json);
  });

  test('the text form: two-space indent, LF, no final newline, characters as themselves, version 4 first and the picture table last', () => {
    const json = serializeManifest(parseManifest(golden), storedOptions(golden)).json;
    expect(json.startsWith('{\n  "formatVersion": 4,\n  "templateVersion": 1,')).toBe(true);
    expect(json.endsWith('\n  }\n}')).toBe(true);
    expect(json).toContain('"name": "絵コンテ 第1話"');
    expect(json).toContain('"fps": 23.976');
    expect(json).not.toContain('\r');
    expect(Object.keys(JSON.parse(json)).at(-1)).toBe('layerFiles');
  });

  test('without options the record keeps its version and has no picture table', () => {
    const project = createProject('Film', 30, '16:9');
    const parsed = JSON.parse(serializeManifest(project).json);
    expect(parsed.formatVersion).toBe(3);
    expect(parsed).not.toHaveProperty('layerFiles');
    expect(serializeManifest({ ...project, cuts: [] }, { layerFiles: new Map() }).json).toContain(
      '"cuts": [],',
    );
  });
});

describe('reference pictures in the writer', () => {
  const page = 'p';
  const cut = (id: string, row: number, extra: Partial<Cut>): Cut => ({
    id,
    pageId: page,
    row,
    status: 'TODO',
    origin: 'manual',
    ...extra,
  });
  const project = (cuts: Cut[]): Project => ({ ...createProject('x', 30, '16:9'), cuts });

  test('names from files of the same name, in any case, are numbered; empty and dot-only names take the cut id', () => {
    const { refFiles, json } = serializeManifest(
      project([
        cut('a', 0, { refImage: `data:image/png;base64,${png}`, refName: 'Shot.png' }),
        cut('b', 1, { refImage: `data:image/png;base64,${png}`, refName: 'shot.PNG' }),
        cut('c', 2, { refImage: `data:image/webp;base64,${png}`, refName: '...' }),
        cut('d', 3, { refImage: `data:image/tiff;base64,${png}` }),
        cut('e', 4, { refImage: 'Refs/not-a-data-url.png' }),
      ]),
    );
    expect(refFiles.map((f) => f.relPath)).toEqual([
      'Refs/Shot.png',
      'Refs/shot (2).png',
      'Refs/c_ref.webp',
      'Refs/d_ref.png',
    ]);
    const written = JSON.parse(json).cuts as Cut[];
    expect(written.map((c) => c.refImage)).toEqual([
      'Refs/Shot.png',
      'Refs/shot (2).png',
      'Refs/c_ref.webp',
      'Refs/d_ref.png',
      undefined,
    ]);
  });
});

// A small valid manifest; each case changes one part of it.
function manifest(change: (m: Record<string, any>) => void = () => undefined): string {
  const m: Record<string, any> = {
    formatVersion: 4,
    name: 'Film',
    sheet: {
      pages: [
        { id: 'p1', layers: [{ id: 'l1', name: 'Ink' }] },
        { id: 'p2', layers: [{ id: 'l1' }, { id: 'l2' }] },
      ],
    },
    cuts: [],
  };
  change(m);
  return JSON.stringify(m);
}

describe('manifest reader failures', () => {
  test.each([
    ['version 5', 'newer', manifest((m) => (m.formatVersion = 5))],
    ['the version as the string "4"', 'notV3', manifest((m) => (m.formatVersion = '4'))],
    ['no version', 'notV3', manifest((m) => delete m.formatVersion)],
    ['version 2', 'notV3', manifest((m) => (m.formatVersion = 2))],
    ['a byte-order mark', 'broken', `\uFEFF${manifest()}`],
    ['text that is not JSON', 'broken', '{"formatVersion": 4,'],
    ['an array', 'broken', '[]'],
    ['two pages with one id', 'broken', manifest((m) => (m.sheet.pages[1].id = 'p1'))],
    ['a page without layers', 'broken', manifest((m) => (m.sheet.pages[1].layers = []))],
    ['two layers with one id in a page', 'broken', manifest((m) => (m.sheet.pages[1].layers[1].id = 'l1'))],
    ['a page id with a slash', 'broken', manifest((m) => (m.sheet.pages[0].id = 'a/b'))],
    ['an empty page list', 'noPages', manifest((m) => (m.sheet.pages = []))],
    ['no sheet', 'noPages', manifest((m) => delete m.sheet)],
  ])('%s fails with app.file.%s', (_, code, text) => {
    expect(() => parseManifest(text)).toThrow(ManifestError);
    try {
      parseManifest(text);
    } catch (error) {
      expect((error as ManifestError).code).toBe(code);
      expect((error as Error).message).not.toBe('');
    }
  });

  test('versions 3 and 4 are read, both as 3 in memory', () => {
    expect(parseManifest(manifest((m) => (m.formatVersion = 3))).formatVersion).toBe(3);
    expect(parseManifest(manifest()).formatVersion).toBe(3);
  });
});

describe('manifest reader normalisation', () => {
  const cutsOf = (cuts: unknown[]) => parseManifest(manifest((m) => (m.cuts = cuts))).cuts;

  test('two cuts in one row keep the first; rows 5 and 1.5, unknown pages and repeated ids are dropped', () => {
    const cuts = cutsOf([
      { id: 'a', pageId: 'p1', row: 2, scene: 'first' },
      { id: 'b', pageId: 'p1', row: 2, scene: 'second' },
      { id: 'c', pageId: 'p1', row: 5 },
      { id: 'd', pageId: 'p1', row: 1.5 },
      { id: 'e', pageId: 'nowhere', row: 0 },
      { id: 'a', pageId: 'p2', row: 0 },
      { id: 'f', pageId: 'p2', row: 0, status: 'DONE', origin: 'auto' },
    ]);
    expect(cuts.map((c) => [c.id, c.scene])).toEqual([
      ['a', 'first'],
      ['f', undefined],
    ]);
    expect(cuts[1]).toMatchObject({ status: 'TODO', origin: 'manual' });
  });

  test.each([
    [{ start: 10, end: 4 }, {}],
    [{ start: 3 }, {}],
    [
      { start: 3, end: 3 },
      { start: 3, end: 3 },
    ],
    [{ durationSec: -1, still: 0 }, { still: 0 }],
    [{ refOpacity: 30 }, {}],
    [{ refOpacity: 0 }, { refOpacity: 0 }],
    [{ refName: 'a/b.png' }, {}],
    [{ refName: 'x'.repeat(201) }, {}],
    [{ refName: 'x'.repeat(200) }, { refName: 'x'.repeat(200) }],
    [{ refImage: 'Refs/../x.png' }, {}],
  ])('cut members %j read as %j', (stored, kept) => {
    const [cut] = cutsOf([{ id: 'a', pageId: 'p1', row: 0, ...stored }]);
    const { id: _id, pageId: _p, row: _r, status: _s, origin: _o, ...rest } = cut;
    expect(rest).toEqual(kept);
  });

  test.each([
    [30, 24],
    [-30, -24],
    [1.236, 1.24],
    [-0.125, -0.12],
    [1.005, 1.01],
    [0, undefined],
    [0.001, undefined],
  ])('gainDb %d reads as %s', (stored, gain) => {
    const project = parseManifest(
      manifest((m) => (m.audioTracks = [{ id: 't', fileName: 'a.wav', gainDb: stored }])),
    );
    expect(project.audioTracks?.[0].gainDb).toBe(gain);
  });

  test('tracks, markers and In/Out keep only what is valid; empty lists are left out', () => {
    const project = parseManifest(
      manifest((m) => {
        m.audioTracks = [
          {
            id: 't',
            fileName: 'a.wav',
            durationSec: -2,
            relPath: 'Audio/a.wav',
            sampleRate: '48000',
            muted: 'yes',
          },
          { id: 't', fileName: 'b.wav' },
          { id: 'bad id', fileName: 'c.wav' },
          { id: 'u', fileName: 7 },
        ];
        m.markers = [
          { id: 'm', timeSec: -1 },
          { id: 5, timeSec: 1 },
        ];
        m.inOut = { inSec: 5, outSec: 5 };
      }),
    );
    expect(project.audioTracks).toEqual([
      { id: 't', fileName: 'a.wav', durationSec: 0, relPath: 'Audio/a.wav' },
      { id: 't', fileName: 'b.wav', durationSec: 0 },
    ]);
    expect(project).not.toHaveProperty('markers');
    expect(project).not.toHaveProperty('inOut');
    expect(parseManifest(manifest((m) => (m.inOut = { inSec: -1, outSec: 4 }))).inOut).toEqual({ outSec: 4 });
  });

  test.each([
    ['fps', 0, 30],
    ['fps', 241, 30],
    ['fps', 23.976, 23.976],
    ['fps', '24', 30],
    ['resolutionK', 0.5, 8],
    ['resolutionK', 2.5, 2.5],
    ['name', '   ', 'Untitled'],
    ['name', ' Film ', ' Film '],
    ['aspectRatio', '4:3', '16:9'],
    ['showSound', 'true', false],
  ])('%s %j reads as %j', (member, stored, read) => {
    const project = parseManifest(manifest((m) => (m[member] = stored))) as unknown as Record<
      string,
      unknown
    >;
    expect(project[member]).toBe(read);
  });

  test('layers: the fallback name is English by position, hidden only when stored false, opacity clamped', () => {
    const [, page] = parseManifest(
      manifest(
        (m) =>
          (m.sheet.pages[1].layers = [
            { id: 'l1', visible: 0, opacity: 140 },
            { id: 'l2', visible: false, opacity: -3 },
          ]),
      ),
    ).sheet.pages;
    expect(page.layers).toEqual([
      { id: 'l1', name: 'Layer 1', visible: true, opacity: 100 },
      { id: 'l2', name: 'Layer 2', visible: false, opacity: 0 },
    ]);
    expect(page.index).toBe(1);
  });

  test('an unreadable reference picture is dropped from its cut, which keeps its name and opacity', async () => {
    const text = manifest(
      (m) =>
        (m.cuts = [
          { id: 'a', pageId: 'p2', row: 0, refImage: 'Refs/a.jpeg', refName: 'a.jpeg', refOpacity: 50 },
          { id: 'b', pageId: 'p1', row: 4, refImage: 'Refs/b.JPEG' },
        ]),
    );
    const asked: string[] = [];
    const project = await decodeProject(text, async (path) => {
      asked.push(path);
      return path === 'Refs/b.JPEG' ? png : null;
    });
    expect(asked).toEqual(['Refs/a.jpeg', 'Refs/b.JPEG']);
    expect(project.cuts.map((c) => c.id)).toEqual(['b', 'a']);
    expect(project.cuts[0].refImage).toBe(`data:image/jpeg;base64,${png}`);
    expect(project.cuts[1]).toEqual({
      id: 'a',
      pageId: 'p2',
      row: 0,
      status: 'TODO',
      origin: 'manual',
      refName: 'a.jpeg',
      refOpacity: 50,
    });
  });
});

describe('layer picture table', () => {
  const valid = 'Pages/p1/l1-0011223344556677.png';

  test.each([
    ['a value with ".."', { 'p1/l1': 'Pages/p1/../l1.png' }],
    ['a value ending in ".jpg"', { 'p1/l1': 'Pages/p1/l1.jpg' }],
    ['a value outside Pages', { 'p1/l1': 'Refs/p1/l1.png' }],
    ['a key without a slash', { p1l1: valid }],
    ['a value that is not text', { 'p1/l1': 5 }],
  ])('%s is dropped and that layer opens blank', (_, layerFiles) => {
    const text = manifest((m) => (m.layerFiles = layerFiles));
    expect(readLayerFiles(text)).toEqual(new Map());
    expect(layerFileResolver(text, () => true)('p1', 'l1')).toBeNull();
  });

  test('a valid entry is kept in any letter case, and its folder need not match its page', () => {
    const text = manifest((m) => (m.layerFiles = { 'p2/l1': 'PAGES/p1/L1-AB.PNG' }));
    expect(layerFileResolver(text, () => false)('p2', 'l1')).toBe('PAGES/p1/L1-AB.PNG');
  });

  test.each([
    ['missing', undefined],
    ['null', null],
    ['an array', [valid]],
  ])('a version 4 manifest whose table is %s is the old format', (_, layerFiles) => {
    const text = manifest((m) => (m.layerFiles = layerFiles));
    expect(readLayerFiles(text)).toBeNull();
    const asked: string[] = [];
    const resolve = layerFileResolver(text, (key) => (asked.push(key), key === 'pages/p1/l1.png'));
    expect(resolve('p1', 'l1')).toBe('Pages/p1/l1.png');
    expect(resolve('p2', 'l2')).toBeNull();
    expect(asked).toEqual(['pages/p1/l1.png', 'pages/p2/l2.png']);
  });

  test('a version 3 manifest with an empty table is read as the current format with blank layers', () => {
    const text = manifest((m) => ((m.formatVersion = 3), (m.layerFiles = {})));
    expect(readLayerFiles(text)).toEqual(new Map());
    expect(layerFileResolver(text, () => true)('p1', 'l1')).toBeNull();
  });

  test('text that is not JSON has no table', () => {
    expect(readLayerFiles('{')).toBeNull();
  });
});
