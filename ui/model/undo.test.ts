import { describe, expect, it } from 'vitest';
import { UndoManager, undoEntry, type UndoEntry } from './undo';

function entry(label: string, bytes = 0, log: string[] = []): UndoEntry {
  return {
    label,
    bytes,
    undo: () => void log.push(`undo ${label}`),
    redo: () => void log.push(`redo ${label}`),
  };
}

describe('undo manager', () => {
  it('keeps the newest 100 entries after 101 pushes', () => {
    const m = new UndoManager();
    const entries = Array.from({ length: 101 }, (_, i) => entry(`e${i}`));
    entries.forEach((e) => m.push(e));
    expect(m.top).toBe(entries[100]);
    let n = 0;
    return (async () => {
      while (await m.undo()) n++;
      expect(n).toBe(100);
    })();
  });

  it('keeps a single entry above the byte limit alone until the next push', async () => {
    const m = new UndoManager();
    const small = entry('small', 10);
    const huge = entry('huge', 301 * 1024 * 1024);
    m.push(small);
    m.push(huge);
    expect(m.top).toBe(huge);
    expect(await m.undo()).toBe(true);
    expect(await m.undo()).toBe(false);
    await m.redo();
    m.push(entry('next'));
    await m.undo();
    expect(m.canUndo).toBe(false);
  });

  it('runs undo and redo, moving entries between the stacks; empty undo answers false', async () => {
    const log: string[] = [];
    const m = new UndoManager();
    expect(await m.undo()).toBe(false);
    m.push(entry('a', 0, log));
    m.push(entry('b', 0, log));
    await m.undo();
    await m.undo();
    await m.redo();
    expect(log).toEqual(['undo b', 'undo a', 'redo a']);
    expect(m.canRedo).toBe(true);
    m.push(entry('c', 0, log));
    expect(m.canRedo).toBe(false);
  });

  it('loses an entry whose undo fails and goes on with the one below', async () => {
    const log: string[] = [];
    const m = new UndoManager();
    m.push(entry('a', 0, log));
    m.push({ ...entry('bad'), undo: () => Promise.reject(new Error('disk gone')) });
    m.markSaved();
    await expect(m.undo()).rejects.toThrow('disk gone');
    expect(m.isDirty).toBe(true);
    expect(m.canRedo).toBe(false);
    await m.undo();
    expect(log).toEqual(['undo a']);
  });

  it('wraps a redo and an undo operation with no bytes', () => {
    const e = undoEntry(
      'edit cut',
      () => {},
      () => {},
    );
    expect([e.label, e.bytes]).toEqual(['edit cut', 0]);
  });
});

describe('dirty state', () => {
  it('is clean when new, dirty after a push', () => {
    const m = new UndoManager();
    expect(m.isDirty).toBe(false);
    m.push(entry('a'));
    expect(m.isDirty).toBe(true);
  });

  it('follows undo and redo around the saved entry', async () => {
    const m = new UndoManager();
    m.push(entry('a'));
    m.push(entry('b'));
    m.markSaved();
    expect(m.isDirty).toBe(false);
    await m.undo();
    expect(m.isDirty).toBe(true);
    await m.redo();
    expect(m.isDirty).toBe(false);
  });

  it('stays dirty after undo and a new push, also after undoing the new entry', async () => {
    const m = new UndoManager();
    m.push(entry('a'));
    m.push(entry('b'));
    m.markSaved();
    await m.undo();
    m.push(entry('c'));
    expect(m.isDirty).toBe(true);
    await m.undo();
    expect(m.isDirty).toBe(true);
    m.markSaved();
    expect(m.isDirty).toBe(false);
  });

  it('stays dirty whatever is undone when the saved entry was dropped by the limits', async () => {
    const m = new UndoManager(3);
    const first = entry('first');
    m.push(first);
    m.markSaved();
    for (let i = 0; i < 3; i++) m.push(entry(`e${i}`));
    while (await m.undo());
    expect(m.isDirty).toBe(true);
    while (await m.redo());
    expect(m.isDirty).toBe(true);
  });

  it('stays dirty when saved with an empty stack and the limits then drop an entry', async () => {
    const m = new UndoManager(3);
    m.markSaved();
    for (let i = 0; i < 4; i++) m.push(entry(`e${i}`));
    while (await m.undo());
    // The first change is still in the document; only the history of it is gone.
    expect(m.top).toBeNull();
    expect(m.isDirty).toBe(true);
  });

  it('is clean again after undoing everything when nothing was dropped', async () => {
    const m = new UndoManager(3);
    m.markSaved();
    for (let i = 0; i < 3; i++) m.push(entry(`e${i}`));
    while (await m.undo());
    expect(m.isDirty).toBe(false);
  });

  it('leaves a save that began at a dropped entry dirty', () => {
    const m = new UndoManager(2);
    m.push(entry('e'));
    const at = m.savePoint();
    m.push(entry('f'));
    m.push(entry('g'));
    m.markSaved(at);
    expect(m.isDirty).toBe(true);
  });

  it('leaves a save that began at an empty stack dirty when the limits dropped entries during it', () => {
    const m = new UndoManager(2);
    const at = m.savePoint();
    for (let i = 0; i < 3; i++) m.push(entry(`e${i}`));
    m.markSaved(at);
    expect(m.isDirty).toBe(true);
  });

  it('counts a save at an older point as dirty until that point is undone back to', async () => {
    const m = new UndoManager();
    m.push(entry('e'));
    const at = m.savePoint();
    m.push(entry('f'));
    m.markSaved(at);
    expect(m.isDirty).toBe(true);
    await m.undo();
    expect(m.isDirty).toBe(false);
  });

  it('stays dirty after markUnsaved until the next save, and clear keeps a dirty document dirty', () => {
    const m = new UndoManager();
    m.markUnsaved();
    expect(m.isDirty).toBe(true);
    m.clear();
    expect(m.isDirty).toBe(true);
    m.markSaved();
    m.clear();
    expect(m.isDirty).toBe(false);
  });

  it('raises its version and tells subscribers on every change', async () => {
    const m = new UndoManager();
    let calls = 0;
    m.subscribe(() => calls++);
    m.push(entry('a'));
    await m.undo();
    await m.redo();
    m.markSaved();
    m.markUnsaved();
    m.clear();
    expect(calls).toBe(6);
    expect(m.getVersion()).toBe(6);
  });
});
