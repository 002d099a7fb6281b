import { describe, expect, it, vi } from 'vitest';
import { context2d } from '../model/canvas';
import { createProject, type Project } from '../model/records';
import { createEditor, type EditorHost } from './editor';
import { createSessionCore, type EditSession } from './session';
import { createStore } from './store';

const session = (project: Project) => createSessionCore(project) as EditSession;

function setUp(project = createProject('A', 24, '16:9')) {
  const reports: { dirty: boolean[]; files: (string | null)[] } = { dirty: [], files: [] };
  const host: EditorHost = {
    setDirty: (dirty) => void reports.dirty.push(dirty),
    setProjectFile: async (file) => void reports.files.push(file),
  };
  const editor = createEditor({
    project,
    newSession: session,
    hubMode: null,
    host,
  });
  const stop = editor.start();
  return { editor, reports, stop };
}

const undoEntry = { label: 'x', bytes: 0, undo: () => undefined, redo: () => undefined };

describe('store', () => {
  it('tells its listeners of a change, never of an update that answers the same value', () => {
    const store = createStore({ n: 1 });
    let heard = 0;
    const stop = store.subscribe(() => (heard += 1));
    store.update((s) => s);
    store.update((s) => ({ n: s.n + 1 }));
    stop();
    store.update((s) => ({ n: s.n + 1 }));
    expect([heard, store.getState().n]).toEqual([1, 3]);
  });
});

describe('editor', () => {
  it('ignores the commits and the save of a session that is no longer current', async () => {
    const { editor, reports } = setUp();
    const old = editor.getState().session;
    const next = createProject('B', 24, '16:9');
    await editor.switchProject({ project: next, session: session(next), file: '/w/B/B.tspl' });

    editor.commitIn(old, createProject('late', 24, '16:9'));
    const saved = editor.completeSave(old, {
      file: '/w/A/A.tspl',
      snapshot: next,
      savePoint: old.undo.savePoint(),
    });

    expect(saved).toBe(false);
    expect(editor.getState()).toMatchObject({ project: next, file: '/w/B/B.tspl' });
    expect(reports.files).toEqual(['/w/B/B.tspl']);
  });

  it("switches only after the old session lane has drained, with the selection forgotten and the old pixels handed to the next project's store", async () => {
    const { editor } = setUp();
    const old = editor.getState().session;
    const page = editor.getState().project.sheet.pages[0];
    await old.store.getLayerCanvas(page.id, page.layers[0].id);
    editor.set({ selectedRow: { pageId: editor.getState().currentPageId, row: 2 }, loadedUnsaved: true });
    let release = () => {};
    const running = old.exclusive(() => new Promise<void>((resolve) => (release = resolve)));
    const next = createProject('B', 24, '16:9');
    const nextSession = session(next);
    const switching = editor.switchProject({ project: next, session: nextSession, file: null });
    await Promise.resolve();
    expect(editor.getState().project.name).toBe('A');
    expect(old.store.memoryUsage().liveCanvasBytes).toBeGreaterThan(0);

    release();
    await running;
    await switching;
    expect(old.store.memoryUsage().liveCanvasBytes).toBe(0);
    await vi.waitFor(() => expect(nextSession.store.memoryUsage().spareCanvasBytes).toBeGreaterThan(0));
    await expect(old.store.exportLayerBlob(page.id, page.layers[0].id)).rejects.toThrow(
      'the project was closed',
    );
    expect(editor.getState()).toMatchObject({ project: next, selectedRow: null, loadedUnsaved: false });
    expect(editor.getState().currentPageId).toBe(next.sheet.pages[0].id);
  });

  it('reports the dirty flag on each change: an undo step, a change without one, a save', () => {
    const { editor, reports } = setUp();
    const { session: current, project } = editor.getState();
    current.undo.push(undoEntry);
    expect(reports.dirty).toEqual([false, true]);

    editor.completeSave(current, {
      file: '/w/A/A.tspl',
      snapshot: project,
      savePoint: current.undo.savePoint(),
    });
    expect(reports.dirty).toEqual([false, true, false]);

    editor.updateProject((p) => ({ ...p, markers: [{ id: 'm', timeSec: 1 }] }) as Project);
    expect(editor.isDirty()).toBe(true);
    expect(reports.dirty).toEqual([false, true, false, true]);
  });

  it('keeps a page current that exists: a deleted current page leaves the first page current', () => {
    const { editor } = setUp();
    editor.setCurrentPage('gone');
    expect(editor.getState().currentPageId).toBe(editor.getState().project.sheet.pages[0].id);
  });
});

describe('the ink pass', () => {
  it('makes a cut of a row drawn on over the frames after the stroke, or at once when run whole', async () => {
    const { editor, stop } = setUp(createProject('A', 24, '16:9', 1));
    const owner = editor.getState().session;
    const page = editor.getState().project.sheet.pages[0];
    const layerId = page.layers[0].id;
    const canvas = await owner.store.getLayerCanvas(page.id, layerId);
    const draw = (row: number) => {
      const cell = owner.cache.cellPx(row, 'picture');
      context2d(canvas).fillRect(cell.x, cell.y, cell.w, cell.h);
      owner.store.markDirty(page.id, layerId, cell);
    };
    const cutRows = () => editor.getState().project.cuts.map((c) => c.row);
    draw(1);
    expect(cutRows()).toEqual([]);
    await expect.poll(cutRows).toEqual([1]);
    expect(editor.getState().usedSlots).toEqual([1]);
    draw(3);
    editor.runInkPass(owner);
    expect(cutRows()).toEqual([1, 3]);
    stop();
  });
});
