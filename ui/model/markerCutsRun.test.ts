import { describe, expect, it } from 'vitest';
import type { MarkerCutStore } from './markerCuts';
import { markerTailSec, runCutsFromMarkers, type MarkerCutsContext } from './markerCutsRun';
import { createCut, createProject, type Cut, type Project } from './records';
import { UndoManager } from './undo';

// Page bookkeeping only: runs without occupied rows never touch pixels.
function pageStore(project: Project): MarkerCutStore {
  const ids = new Set(project.sheet.pages.map((p) => p.id));
  const noPixels = () => {
    throw new Error('no pixels in this test');
  };
  return {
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

function fixture(project: Project, answer = true) {
  let current = project;
  const shown: string[] = [];
  const asked: string[] = [];
  const busy: string[] = [];
  const undo = new UndoManager();
  const tombstones = new Map<string, Cut>([['x:0', createCut('x', 0)]]);
  const ctx: MarkerCutsContext = {
    project: () => current,
    commit: (p) => void (current = p),
    store: pageStore(project),
    tombstones,
    undo,
    lane: (op) => op(),
    runBusy: async (label, work) => {
      busy.push(label);
      return work();
    },
    t: (key, values) => (values ? `${key} ${JSON.stringify(values)}` : key),
    askConfirm: async (m) => {
      asked.push(m);
      return answer;
    },
    showMessage: async (m) => void shown.push(m),
  };
  return { ctx, undo, shown, asked, busy, tombstones, project: () => current };
}

const withMarkers = (audioSec?: number): Project => ({
  ...createProject('T', 24, '16:9'),
  markers: [
    { id: 'm2', timeSec: 2 },
    { id: 'm5', timeSec: 5 },
  ],
  ...(audioSec === undefined ? {} : { audioTracks: [{ id: 'a', fileName: 'a.wav', durationSec: audioSec }] }),
});

describe('generate cuts from markers, the command', () => {
  it('tells the user there are no markers and changes nothing', async () => {
    const project = createProject('T', 24, '16:9');
    const f = fixture(project);
    expect(await runCutsFromMarkers(f.ctx)).toBeNull();
    expect(f.shown).toEqual(['app.noMarkers']);
    expect(f.asked).toEqual([]);
    expect(f.project()).toBe(project);
  });

  it('mentions the missing tail in its question and stops when declined', async () => {
    const f = fixture(withMarkers(), false);
    expect(await runCutsFromMarkers(f.ctx)).toBeNull();
    expect(f.asked).toEqual(['app.markerConfirm {"tail":"app.markerNoTail"}']);
    expect(f.undo.top).toBeNull();
    expect(f.busy).toEqual([]);
  });

  it('runs under the busy overlay as one undo entry and reports the counts', async () => {
    const f = fixture(withMarkers(8));
    expect(await runCutsFromMarkers(f.ctx)).toEqual({ created: 3, updated: 0, orphaned: 0 });
    expect(f.asked).toEqual(['app.markerConfirm {"tail":""}']);
    expect(f.busy).toEqual(['app.job.generatingCuts']);
    expect(f.project().cuts.map((c) => [c.start, c.end])).toEqual([
      [1, 48],
      [49, 120],
      [121, 192],
    ]);
    expect(f.tombstones.size).toBe(0);
    expect(f.undo.top).toMatchObject({ label: 'generate cuts from markers', bytes: 4096 });
    expect(f.shown).toEqual(['app.markerSummary {"created":3,"updated":0,"orphaned":0}']);

    const made = f.project().cuts;
    await f.undo.undo();
    expect(f.project().cuts).toEqual([]);
    await f.undo.redo();
    expect(f.project().cuts).toEqual(made);
  });

  it('keeps a marker added and a rename made while its undo and redo wait for the store', async () => {
    const f = fixture(withMarkers(8));
    await runCutsFromMarkers(f.ctx);
    let edit: ((p: Project) => Project) | null = null;
    // The edit lands once the step has read the project and waits.
    f.ctx.store.moveBands = (work) => {
      const running = work();
      if (edit) f.ctx.commit(edit(f.project()));
      return running;
    };
    edit = (p) => ({ ...p, markers: [...(p.markers ?? []), { id: 'm7', timeSec: 7 }] });
    await f.undo.undo();
    expect(f.project().cuts).toEqual([]);
    expect(f.project().markers?.map((m) => m.id)).toEqual(['m2', 'm5', 'm7']);
    edit = (p) => ({ ...p, name: 'Renamed' });
    await f.undo.redo();
    expect(f.project().cuts).toHaveLength(3);
    expect(f.project().name).toBe('Renamed');
    expect(f.project().markers).toHaveLength(3);
  });

  it('takes the longest sound track as the tail', () => {
    const tracks = [3, 9.5, 4].map((d, i) => ({ id: `${i}`, fileName: 'x.wav', durationSec: d }));
    expect(markerTailSec({ ...createProject('T', 24, '16:9'), audioTracks: tracks })).toBe(9.5);
    expect(markerTailSec(createProject('T', 24, '16:9'))).toBeNull();
  });
});
