import { describe, expect, it } from 'vitest';
import { jp5Geometry } from './geometry';
import {
  generateCutsFromMarkers,
  markerRanges,
  matchCutsToRanges,
  redoGeneratedCuts,
  undoGeneratedCuts,
  type MarkerCutStore,
} from './markerCuts';
import { createCut, createProject, slotOfCut, type Project } from './records';
import type { Marker } from './timelineRecords';

const geometry = jp5Geometry('16:9');

// Page bookkeeping only: these runs open no rows, so no pixels are ever asked for.
function pageStore(): MarkerCutStore & { ids: Set<string> } {
  const ids = new Set<string>();
  const noPixels = () => {
    throw new Error('no pixels in this test');
  };
  return {
    ids,
    hasPage: (id) => ids.has(id),
    registerPage: (id) => void ids.add(id),
    removePage: (id) => void ids.delete(id),
    getLayerCanvas: noPixels,
    markDirty: noPixels,
    hasLayer: () => true,
    addLayer: noPixels,
    moveBands: (work) => work(),
  };
}

function withMarkers(project: Project, markers: Marker[], audioSec?: number): Project {
  return {
    ...project,
    markers,
    audioTracks: audioSec === undefined ? undefined : [{ id: 'a', fileName: 'a.wav', durationSec: audioSec }],
  };
}

function fresh(store: MarkerCutStore & { ids: Set<string> }): Project {
  const p = createProject('T', 24, '16:9');
  for (const page of p.sheet.pages) store.ids.add(page.id);
  return p;
}

const timing = (p: Project) =>
  p.cuts.map((c) => ({
    slot: slotOfCut(p, c),
    source: c.sourceMarkerId,
    start: c.start,
    end: c.end,
    origin: c.origin,
  }));

describe('marker ranges', () => {
  it.each<[string, Marker[], number | null, [string, number, number][]]>([
    [
      'two markers with a tail',
      [
        { id: 'm5', timeSec: 5 },
        { id: 'm2', timeSec: 2 },
      ],
      8,
      [
        ['head', 0, 48],
        ['m2', 48, 120],
        ['m5', 120, 192],
      ],
    ],
    ['no tail drops the stretch after the last marker', [{ id: 'm2', timeSec: 2 }], null, [['head', 0, 48]]],
    [
      'a marker at 0 s makes no head stretch',
      [
        { id: 'z', timeSec: 0 },
        { id: 'm', timeSec: 1 },
      ],
      null,
      [['z', 0, 24]],
    ],
    [
      'two markers in one frame make one stretch',
      [
        { id: 'a', timeSec: 1 },
        { id: 'b', timeSec: 1.01 },
      ],
      2,
      [
        ['head', 0, 24],
        ['b', 24, 48],
      ],
    ],
    ['a tail before the last marker adds nothing', [{ id: 'm', timeSec: 3 }], 2, [['head', 0, 72]]],
  ])('%s', (_name, markers, tail, expected) => {
    expect(markerRanges(markers, 24, tail).map((r) => [r.sourceMarkerId, r.inFrame, r.outFrame])).toEqual(
      expected,
    );
  });

  it('matches marker cuts by their marker; the later of two cuts of one marker wins', () => {
    const first = { ...createCut('p', 0), origin: 'marker' as const, sourceMarkerId: 'm' };
    const second = { ...createCut('p', 1), origin: 'marker' as const, sourceMarkerId: 'm' };
    const loose = { ...createCut('p', 2), origin: 'marker' as const };
    const manual = createCut('p', 3);
    const ranges = markerRanges([{ id: 'm', timeSec: 1 }], 24, 2);
    const { matched, creates, orphans } = matchCutsToRanges([first, second, loose, manual], ranges);
    expect([...matched.keys()]).toEqual([second.id]);
    expect(creates.map((r) => r.sourceMarkerId)).toEqual(['head']);
    expect(orphans).toEqual([first.id, loose.id]);
  });
});

describe('generating cuts from markers', () => {
  const m2 = { id: 'm2', timeSec: 2 };
  const m5 = { id: 'm5', timeSec: 5 };

  it('makes one cut per stretch from the first row, and its undo and redo', async () => {
    const store = pageStore();
    const start = withMarkers(fresh(store), [m2, m5], 8);
    const run = await generateCutsFromMarkers(start, store, geometry, 8);
    expect(run.summary).toEqual({ created: 3, updated: 0, orphaned: 0 });
    expect(timing(run.project)).toEqual([
      { slot: 0, source: 'head', start: 1, end: 48, origin: 'marker' },
      { slot: 1, source: 'm2', start: 49, end: 120, origin: 'marker' },
      { slot: 2, source: 'm5', start: 121, end: 192, origin: 'marker' },
    ]);
    expect(run.project.cuts.every((c) => c.status === 'TODO')).toBe(true);

    const undone = await undoGeneratedCuts(run.project, store, geometry, run.record);
    expect(undone.cuts).toEqual([]);
    const redone = await redoGeneratedCuts(undone, store, geometry, run.record);
    expect(redone.cuts).toEqual(run.project.cuts);
  });

  it('without sound drops the stretch after the last marker', async () => {
    const store = pageStore();
    const run = await generateCutsFromMarkers(withMarkers(fresh(store), [m2, m5]), store, geometry, null);
    expect(run.summary.created).toBe(2);
    expect(timing(run.project).map((t) => [t.start, t.end])).toEqual([
      [1, 48],
      [49, 120],
    ]);
  });

  it('updates the same cuts after a marker moved, keeping their texts', async () => {
    const store = pageStore();
    const first = await generateCutsFromMarkers(withMarkers(fresh(store), [m2, m5], 8), store, geometry, 8);
    const typed: Project = {
      ...first.project,
      cuts: first.project.cuts.map((c, i) => (i === 1 ? { ...c, action: 'run', durationSec: 9 } : c)),
      markers: [m2, { id: 'm5', timeSec: 6 }],
    };
    const again = await generateCutsFromMarkers(typed, store, geometry, 8);
    expect(again.summary).toEqual({ created: 0, updated: 3, orphaned: 0 });
    expect(again.project.cuts.map((c) => c.id)).toEqual(first.project.cuts.map((c) => c.id));
    expect(timing(again.project).map((t) => [t.start, t.end])).toEqual([
      [1, 48],
      [49, 144],
      [145, 192],
    ]);
    expect(again.project.cuts[1]).toMatchObject({ action: 'run' });
    expect(again.project.cuts[1].durationSec).toBeUndefined();

    const undone = await undoGeneratedCuts(again.project, store, geometry, again.record);
    expect(undone.cuts).toEqual(typed.cuts);
  });

  it('turns the cut of a deleted marker into a manual cut with its old timing', async () => {
    const store = pageStore();
    const first = await generateCutsFromMarkers(withMarkers(fresh(store), [m2, m5], 8), store, geometry, 8);
    const run = await generateCutsFromMarkers({ ...first.project, markers: [m5] }, store, geometry, 8);
    expect(run.summary).toEqual({ created: 0, updated: 2, orphaned: 1 });
    expect(timing(run.project)).toEqual([
      { slot: 0, source: 'head', start: 1, end: 120, origin: 'marker' },
      { slot: 1, source: undefined, start: 49, end: 120, origin: 'manual' },
      { slot: 2, source: 'm5', start: 121, end: 192, origin: 'marker' },
    ]);
  });

  it('adds the pages it needs and trims the unused ones; redo brings back the same page ids', async () => {
    const store = pageStore();
    const markers = [1, 2, 3, 4, 5].map((s) => ({ id: `m${s}`, timeSec: s }));
    const start = withMarkers(fresh(store), markers, 6);
    const run = await generateCutsFromMarkers(start, store, geometry, 6);
    expect(run.summary.created).toBe(6);
    expect(run.project.sheet.pages.map((p) => p.index)).toEqual([0, 1]);
    expect(slotOfCut(run.project, run.project.cuts[5])).toBe(5);
    const added = run.project.sheet.pages[1].id;

    const undone = await undoGeneratedCuts(run.project, store, geometry, run.record);
    expect(undone.sheet.pages.map((p) => p.id)).toEqual(start.sheet.pages.map((p) => p.id));
    expect(store.ids.has(added)).toBe(false);

    const redone = await redoGeneratedCuts(undone, store, geometry, run.record);
    expect(redone.sheet.pages[1].id).toBe(added);
    expect(redone.cuts).toEqual(run.project.cuts);
    expect(store.ids.has(added)).toBe(true);
  });

  it('drops an added page again when no cut lands on it', async () => {
    const store = pageStore();
    const markers = [1, 2, 3, 4].map((s) => ({ id: `m${s}`, timeSec: s }));
    // Five new cuts need room for seven slots: a page is added, then trimmed.
    const run = await generateCutsFromMarkers(withMarkers(fresh(store), markers, 5), store, geometry, 5);
    expect(run.record.addedPages).toHaveLength(1);
    expect(run.record.removedPages.map((p) => p.id)).toEqual(run.record.addedPages.map((p) => p.id));
    expect(run.project.sheet.pages).toHaveLength(1);
    expect(store.ids.size).toBe(1);
  });
});
