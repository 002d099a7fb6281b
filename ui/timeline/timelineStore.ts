// The timeline's only way to change the project: a plain record of the per-cut view and
// operations, rebuilt by the editor root on every change.

import { newId } from '../model/records';
import type { AudioTrack, InOut, Marker, VideoProject } from '../model/timelineRecords';

/** What the timeline reads and the operations through which it changes the project. */
export interface TimelineStore {
  project: VideoProject;
  /** The selected cut: the root's choice, else the first cut, else "". */
  currentCutId: string;
  selectCut(cutId: string): void;
  moveCut(fromIndex: number, toIndex: number): void;
  setCutDurationSec(cutId: string, seconds: number): void;
  splitCutAt(cutId: string, offsetSec: number): void;
  setAudioTracks(tracks: AudioTrack[]): void;
  addMarker(seconds: number, label?: string): void;
  updateMarker(markerId: string, patch: Partial<Marker>): void;
  removeMarker(markerId: string): void;
  setInOut(range: InOut | null | undefined): void;
}

/** The editor root's side of the store. */
export interface TimelineHandlers {
  currentCutId: string | null;
  selectCut(cutId: string): void;
  moveCut(fromIndex: number, toIndex: number): void;
  setCutDurationSec(cutId: string, seconds: number): void;
  splitCutAt(cutId: string, offsetSec: number): void;
  setAudioTracks(tracks: AudioTrack[]): void;
  setInOut(range: InOut | null | undefined): void;
  /** Replaces the project's markers by the updater's result for the current list. */
  setMarkers(update: (markers: Marker[]) => Marker[]): void;
}

// A marker with the optional label left out when empty.
function withLabel(marker: Marker, label: string | undefined): Marker {
  const { label: _old, ...rest } = marker;
  return label === undefined || label === '' ? rest : { ...rest, label };
}

/** A store over a per-cut view; the marker operations are built on `setMarkers`. */
export function createTimelineStore(project: VideoProject, handlers: TimelineHandlers): TimelineStore {
  return {
    project,
    currentCutId: handlers.currentCutId ?? project.cuts[0]?.id ?? '',
    selectCut: handlers.selectCut,
    moveCut: handlers.moveCut,
    setCutDurationSec: handlers.setCutDurationSec,
    splitCutAt: handlers.splitCutAt,
    setAudioTracks: handlers.setAudioTracks,
    setInOut: handlers.setInOut,
    addMarker(seconds, label) {
      const marker = withLabel({ id: newId(), timeSec: Math.max(0, seconds) }, label);
      handlers.setMarkers((markers) => [...markers, marker]);
    },
    updateMarker(markerId, patch) {
      handlers.setMarkers((markers) =>
        markers.map((m) => {
          if (m.id !== markerId) return m;
          const next: Marker = { ...m };
          if ('timeSec' in patch && patch.timeSec !== undefined) next.timeSec = patch.timeSec;
          if ('id' in patch && patch.id !== undefined) next.id = patch.id;
          return 'label' in patch ? withLabel(next, patch.label) : next;
        }),
      );
    },
    removeMarker(markerId) {
      handlers.setMarkers((markers) => markers.filter((m) => m.id !== markerId));
    },
  };
}
