import { describe, expect, it, vi } from 'vitest';
import type { Marker, VideoCut, VideoProject } from '../model/timelineRecords';
import { createTimelineStore, type TimelineHandlers } from './timelineStore';
import { videoCanvasSize, videoCutDuration, videoCutLabel, videoCutLayers } from './videoCut';

function videoProject(cuts: Partial<VideoCut>[] = []): VideoProject {
  return {
    name: 'T',
    aspectRatio: '16:9',
    canvasWidth: 2014,
    canvasHeight: 1133,
    fps: 24,
    showSound: false,
    createdAt: '2024-01-01T00:00:00.000Z',
    cuts: cuts.map((c, i) => ({ id: `c${i}`, cutNo: i + 1, status: 'TODO', ...c })),
  };
}

function harness(project: VideoProject, markers: Marker[] = [], currentCutId: string | null = null) {
  const state = { markers };
  const handlers: TimelineHandlers = {
    currentCutId,
    selectCut: vi.fn(),
    moveCut: vi.fn(),
    setCutDurationSec: vi.fn(),
    splitCutAt: vi.fn(),
    setAudioTracks: vi.fn(),
    setInOut: vi.fn(),
    setMarkers: (update) => void (state.markers = update(state.markers)),
  };
  return { store: createTimelineStore(project, handlers), state, handlers };
}

describe('timeline store', () => {
  it('selects the root’s cut, else the first cut, else nothing', () => {
    expect(harness(videoProject([{}, {}]), [], 'c1').store.currentCutId).toBe('c1');
    expect(harness(videoProject([{}, {}])).store.currentCutId).toBe('c0');
    expect(harness(videoProject()).store.currentCutId).toBe('');
  });

  it('passes the cut operations through unchanged', () => {
    const { store, handlers } = harness(videoProject([{}]));
    store.moveCut(0, 2);
    store.setInOut(undefined);
    expect(handlers.moveCut).toHaveBeenCalledWith(0, 2);
    expect(store.setInOut).toBe(handlers.setInOut);
  });

  it('adds markers at no earlier than 0, with the label only when given', () => {
    const { store, state } = harness(videoProject());
    store.addMarker(-2);
    store.addMarker(3.25, 'hit');
    expect(state.markers).toEqual([
      { id: expect.any(String), timeSec: 0 },
      { id: expect.any(String), timeSec: 3.25, label: 'hit' },
    ]);
    expect(state.markers[0].id).not.toBe(state.markers[1].id);
  });

  it('updates a marker: a patch clearing the label removes it, one without a label keeps it', () => {
    const m1 = { id: 'm1', timeSec: 1, label: 'a' };
    const m2 = { id: 'm2', timeSec: 2, label: 'b' };
    const { store, state } = harness(videoProject(), [m1, m2]);
    store.updateMarker('m1', { timeSec: 1.5 });
    store.updateMarker('m2', { label: undefined });
    store.updateMarker('none', { timeSec: 9 });
    expect(state.markers).toEqual([
      { id: 'm1', timeSec: 1.5, label: 'a' },
      { id: 'm2', timeSec: 2 },
    ]);
    store.removeMarker('m1');
    expect(state.markers.map((m) => m.id)).toEqual(['m2']);
  });
});

describe('per-cut functions', () => {
  it('times a cut by start and end before seconds', () => {
    const [a, b, c] = videoProject([{ start: 1, end: 48, durationSec: 9 }, { durationSec: 2 }, {}]).cuts;
    expect(videoCutDuration(a, 24)).toEqual({ frames: 48, seconds: 2, manual: false });
    expect(videoCutDuration(b, 23.976)).toEqual({ frames: 48, seconds: 2, manual: true });
    expect(videoCutDuration(c, 24)).toBeNull();
  });

  it('gives a cut without layers one layer from its drawing', () => {
    const [a] = videoProject([{ drawLayer: 'data:x' }]).cuts;
    expect(videoCutLayers(a)).toEqual([
      { id: 'c0-L1', name: 'Layer 1', visible: true, opacity: 100, data: 'data:x' },
    ]);
    const layer = { id: 'l', name: 'Picture', visible: true, opacity: 100, data: '' };
    expect(videoCutLayers({ ...a, layers: [layer] })).toEqual([layer]);
  });

  it('labels and sizes', () => {
    expect([videoCutLabel(7), videoCutLabel(1234)]).toEqual(['CUT007', 'CUT1234']);
    expect(videoCanvasSize({ canvasWidth: 1000, canvasHeight: 500, canvasMargin: 0.1 })).toEqual({
      width: 1200,
      height: 600,
      offsetX: 100,
      offsetY: 50,
    });
    expect(videoCanvasSize({ canvasWidth: 1000, canvasHeight: 500 })).toEqual({
      width: 1000,
      height: 500,
      offsetX: 0,
      offsetY: 0,
    });
  });
});
