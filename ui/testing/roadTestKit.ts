// Stand-ins for the save and open roads' tests in Node: an editor root that keeps its state in
// a plain object, sessions whose raster store holds PNG bytes per layer, and a memory for the
// recent list.

import type { Project } from '../model/records';
import { UndoManager } from '../model/undo';
import type { EditorRootApi, ProjectSwitch, SaveOutcome } from '../editor/editorServices';
import type { EditorState, PagesLoading } from '../editor/editorState';
import { createSerialQueue } from '../editor/serialQueue';
import type { EditSession } from '../editor/session';
import { createAudioEngine, type AudioDecoder } from '../timeline/audioEngine';
import { layerKey } from '../projects/manifest';

/**
 * A decoder without Web Audio: a file beginning with a zero byte is no sound; any other lasts
 * one second per byte, so tests can tell the sounds apart by their length.
 */
export const fakeDecoder: AudioDecoder = async (bytes) => {
  const view = new Uint8Array(bytes);
  if (view.length === 0 || view[0] === 0) throw new Error('cannot decode');
  return {
    duration: view.length,
    sampleRate: 48000,
    numberOfChannels: 1,
    length: view.length * 48000,
  } as AudioBuffer;
};

/** A raster store stand-in: revisions per page and per layer, and the PNG bytes of each inked layer. */
export class BytesStore {
  revs = new Map<string, number>();
  ink = new Map<string, Uint8Array<ArrayBuffer>>();
  contentRevision(pageId: string): number {
    return this.revs.get(pageId) ?? 0;
  }
  layerRevision(pageId: string, layerId: string): number {
    return this.revs.get(layerKey(pageId, layerId)) ?? 0;
  }
  async exportLayerBlob(pageId: string, layerId: string): Promise<Blob | null> {
    const bytes = this.ink.get(layerKey(pageId, layerId));
    return bytes ? new Blob([bytes]) : null;
  }
  /** Pages whose pictures are still to come. */
  expected = new Set<string>();
  hasLayer(): boolean {
    return true;
  }
  expectPages(pageIds: readonly string[]): void {
    for (const id of pageIds) this.expected.add(id);
  }
  pageArrived(pageId: string): void {
    this.expected.delete(pageId);
    if (this.expected.size === 0) for (const arrived of this.arrivals.splice(0)) arrived();
  }
  arrivals: (() => void)[] = [];
  allArrived(): Promise<void> {
    return this.expected.size === 0
      ? Promise.resolve()
      : new Promise((arrived) => this.arrivals.push(arrived));
  }
  isPageExpected(pageId: string): boolean {
    return this.expected.has(pageId);
  }
  wantedPages(): string[] {
    return [];
  }
  async importLayerBlob(pageId: string, layerId: string, image: Blob): Promise<void> {
    const bytes = new Uint8Array(await image.arrayBuffer());
    if (bytes[0] === 0xff) throw new Error('not a PNG picture');
    this.ink.set(layerKey(pageId, layerId), bytes);
    this.revs.set(layerKey(pageId, layerId), this.layerRevision(pageId, layerId) + 1);
  }
  /** Ink on one layer, as a stroke would leave it. */
  draw(pageId: string, layerId: string, value: number): void {
    this.ink.set(layerKey(pageId, layerId), Uint8Array.of(value, value + 1, value + 2));
    this.revs.set(pageId, this.contentRevision(pageId) + 1);
    this.revs.set(layerKey(pageId, layerId), this.layerRevision(pageId, layerId) + 1);
  }
}

/** A session over a `BytesStore`. */
export function testSession(): EditSession & { store: BytesStore } {
  return {
    store: new BytesStore(),
    undo: new UndoManager(),
    exclusive: createSerialQueue(),
    unreadable: [],
    audio: createAudioEngine(fakeDecoder),
  } as unknown as EditSession & { store: BytesStore };
}

/** The root with what the roads did to it. */
export interface TestRoot extends EditorRootApi {
  switches: ProjectSwitch[];
  saves: SaveOutcome[];
  /** Every label the busy overlay showed, null for each time it was hidden. */
  busy: (string | null)[];
  /** Every page-loading sign the current session showed, null for each time it was hidden. */
  loading: (PagesLoading | null)[];
  /** The state as a plain object, for tests that change it between calls. */
  current: EditorState;
}

/** A root holding `project` in a fresh session; texts show as their key and values. */
export function testRoot(project: Project, file: string | null = null): TestRoot {
  let running = false;
  const root: TestRoot = {
    switches: [],
    saves: [],
    busy: [],
    loading: [],
    current: { project, session: testSession(), currentPageId: project.sheet.pages[0].id, file },
    state: () => root.current,
    newSession: () => testSession(),
    documentDirty: () => false,
    switchProject: async (next) => {
      root.switches.push(next);
      root.current = {
        project: next.project,
        session: next.session,
        currentPageId: next.project.sheet.pages[0].id,
        file: next.file,
      };
    },
    completeSave: (session, outcome) => {
      if (root.current.session !== session) return false;
      root.saves.push(outcome);
      root.current = { ...root.current, file: outcome.file };
      session.undo.markSaved(outcome.savePoint);
      return true;
    },
    settleInk: () => undefined,
    saveRunning: () => running,
    setSaveRunning: (value) => {
      running = value;
    },
    rerender: () => undefined,
    showBusy: (label) => void root.busy.push(label),
    showLoading: (session, loading) => {
      if (root.current.session === session) root.loading.push(loading);
    },
    t: (key, values) => (values ? `${key} ${JSON.stringify(values)}` : key),
  };
  return root;
}

/** A two-page project with a reference picture on page 1. */
export function twoPageProject(name = 'Film'): Project {
  const layer = (id: string) => ({ id, name: id.toUpperCase(), visible: true, opacity: 100 });
  return {
    formatVersion: 3,
    templateVersion: 1,
    resolutionK: 8,
    name,
    fps: 24,
    aspectRatio: '16:9',
    sheet: {
      template: 'jp5',
      pages: [
        { id: 'p1', index: 0, layers: [layer('a'), layer('b')] },
        { id: 'p2', index: 1, layers: [layer('c')] },
      ],
    },
    cuts: [
      {
        id: 'k1',
        pageId: 'p1',
        row: 0,
        status: 'TODO',
        origin: 'manual',
        refImage: 'data:image/png;base64,iVBORw0KGgo=',
        refName: 'Layout.png',
      },
    ],
    showSound: false,
    createdAt: '2024-01-01T00:00:00.000Z',
  };
}

/** A local storage in memory, for the recent list. */
export function memoryStorage(): Pick<Storage, 'getItem' | 'setItem'> {
  const items = new Map<string, string>();
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
  };
}
