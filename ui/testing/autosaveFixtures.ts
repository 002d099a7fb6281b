// A small project and a raster-store stand-in shared by the autosave tests.

import type { Project } from '../model/records';
import type { AudioTrack } from '../model/timelineRecords';
import { layerKey } from '../projects/manifest';
import type { LayerSource } from '../projects/saveProject';

/** A raster store stand-in: a revision per layer and the PNG bytes of each inked layer. */
export class FakeLayerStore implements LayerSource {
  revs = new Map<string, number>();
  ink = new Map<string, Uint8Array<ArrayBuffer>>();
  layerRevision(pageId: string, layerId: string): number {
    return this.revs.get(layerKey(pageId, layerId)) ?? 0;
  }
  async exportLayerBlob(pageId: string, layerId: string): Promise<Blob | null> {
    const bytes = this.ink.get(layerKey(pageId, layerId));
    return bytes ? new Blob([bytes]) : null;
  }
  /** Puts two bytes of "ink" into a layer and raises its revision. */
  draw(pageId: string, layerId: string, value: number): void {
    this.ink.set(layerKey(pageId, layerId), Uint8Array.of(value, value + 1));
    this.revs.set(layerKey(pageId, layerId), this.layerRevision(pageId, layerId) + 1);
  }
}

/** The Base64 of the reference picture in `fixtureProject`. */
export const fixtureRefBase64 = 'iVBORw0KGgo=';

/** Two pages (layers a, b and c), one cut with a reference picture, and optional sound tracks. */
export function fixtureProject(tracks?: AudioTrack[]): Project {
  return {
    formatVersion: 4,
    templateVersion: 1,
    resolutionK: 8,
    name: 'Film',
    fps: 24,
    aspectRatio: '16:9',
    sheet: {
      template: 'jp5',
      pages: [
        {
          id: 'p1',
          index: 0,
          layers: [
            { id: 'a', name: 'A', visible: true, opacity: 100 },
            { id: 'b', name: 'B', visible: true, opacity: 100 },
          ],
        },
        { id: 'p2', index: 1, layers: [{ id: 'c', name: 'C', visible: true, opacity: 100 }] },
      ],
    },
    cuts: [
      {
        id: 'k1',
        pageId: 'p1',
        row: 0,
        status: 'TODO',
        origin: 'manual',
        refImage: `data:image/png;base64,${fixtureRefBase64}`,
        refName: 'Layout.png',
      },
    ],
    ...(tracks ? { audioTracks: tracks } : {}),
    showSound: false,
    createdAt: '2024-01-01T00:00:00.000Z',
  };
}

/** Sound bytes by track id: each listed track holds two bytes of its number. */
export function fixtureSounds(map: Record<string, number>): (id: string) => Uint8Array | null {
  return (id) => (id in map ? Uint8Array.of(map[id], map[id]) : null);
}
