import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createInkRefreshTimer,
  editCutField,
  editCutRecord,
  patchCut,
  setRefImage,
  type CutEditContext,
  type RefImageContext,
} from './cutEdits';
import { rowHasContent, syncCutsWithInk, usedSlots, type InkKind, type RowInk } from './ink';
import { createCut, createPage, createProject, findCutAt, slotKey, type Cut, type Project } from './records';
import { UndoManager } from './undo';

function rowInk(kinds: InkKind[] = [], hiddenInk = false): RowInk {
  const ink = { picture: false, scene: false, action: false, dialogue: false, dur: false };
  for (const k of kinds) ink[k] = true;
  return { inkUsed: kinds.length > 0, ink, ...(hiddenInk ? { hiddenInk } : {}) };
}

function twoPageProject(): Project {
  const p = createProject('T', 24, '16:9');
  return { ...p, sheet: { template: 'jp5', pages: [p.sheet.pages[0], createPage(1)] } };
}

function session(project: Project) {
  let current = project;
  return {
    project: () => current,
    commit: (p: Project) => void (current = p),
    tombstones: new Map<string, Cut>(),
    undo: new UndoManager(),
  } satisfies CutEditContext;
}

describe('edits that change nothing', () => {
  it.each([
    ['an empty text on a row without a cut', 'scene', ''],
    ['an empty duration on a row without a cut', 'dur', ''],
  ] as const)('%s is no edit: no cut, no undo step', (_name, kind, text) => {
    const p = twoPageProject();
    const ctx = session(p);
    expect(editCutField(ctx, p.sheet.pages[0].id, 2, kind, text, () => undefined)).toBe(true);
    expect(ctx.project()).toBe(p);
    expect(ctx.undo.canUndo).toBe(false);
  });
});

describe('cuts kept in step with ink', () => {
  it('gives a newly inked row a TODO manual cut and answers the same project when nothing changes', () => {
    const p = twoPageProject();
    const [p0] = p.sheet.pages;
    const ink = new Map([[p0.id, [rowInk(), rowInk(['picture']), rowInk(), rowInk(), rowInk()]]]);
    const q = syncCutsWithInk(p, (id) => ink.get(id), new Map());
    expect(q.cuts).toEqual([
      { id: expect.any(String), pageId: p0.id, row: 1, status: 'TODO', origin: 'manual' },
    ]);
    expect(syncCutsWithInk(q, (id) => ink.get(id), new Map())).toBe(q);
  });

  it('leaves one cut on a row that holds two, keeping the one with texts', () => {
    const p = twoPageProject();
    const pid = p.sheet.pages[0].id;
    const bare = createCut(pid, 2);
    const named = { ...createCut(pid, 2), scene: 'S' };
    const inked = [rowInk(), rowInk(), rowInk(['picture']), rowInk(), rowInk()];
    for (const cuts of [
      [bare, named],
      [named, bare],
    ]) {
      expect(syncCutsWithInk({ ...p, cuts }, (id) => (id === pid ? inked : null), new Map()).cuts).toEqual([
        named,
      ]);
    }
  });

  it('tombstones a cut whose row lost its ink and brings back the same record with new ink', () => {
    const p = twoPageProject();
    const pid = p.sheet.pages[0].id;
    const tombstones = new Map<string, Cut>();
    const inked = [rowInk(['picture']), rowInk(), rowInk(), rowInk(), rowInk()];
    const blank = [rowInk(), rowInk(), rowInk(), rowInk(), rowInk()];
    const withCut = syncCutsWithInk(p, () => inked, tombstones);
    const cut = { ...withCut.cuts[0], status: 'WIP' as const };
    const marked = { ...withCut, cuts: [cut] };
    const erased = syncCutsWithInk(marked, () => blank, tombstones);
    expect(erased.cuts).toEqual([]);
    expect(tombstones.get(slotKey(pid, 0))).toBe(cut);
    const back = syncCutsWithInk(erased, () => inked, tombstones);
    expect(back.cuts[0]).toMatchObject({ id: cut.id, status: 'WIP' });
    expect(tombstones.size).toBe(0);
  });

  it('keeps a cut alive on hidden ink or texts but never creates one from hidden ink', () => {
    const p = twoPageProject();
    const pid = p.sheet.pages[0].id;
    const hiddenOnly = [rowInk([], true), rowInk(), rowInk(), rowInk(), rowInk()];
    expect(syncCutsWithInk(p, () => hiddenOnly, new Map()).cuts).toEqual([]);
    const withCut = {
      ...p,
      cuts: [
        createCut(pid, 0),
        { ...createCut(pid, 1), scene: '3' },
        { ...createCut(pid, 2), still: 2, status: 'OK' as const },
      ],
    };
    const q = syncCutsWithInk(withCut, () => hiddenOnly, new Map());
    expect(q.cuts.map((c) => c.row)).toEqual([0, 1]);
  });

  it('keeps the cuts of pages not yet computed and drops cuts of missing pages', () => {
    const p = twoPageProject();
    const [p0, p1] = p.sheet.pages;
    const kept = createCut(p1.id, 3);
    const q = syncCutsWithInk(
      { ...p, cuts: [kept, createCut('gone', 0)] },
      (id) => (id === p0.id ? [rowInk(), rowInk(), rowInk(), rowInk(), rowInk()] : null),
      new Map(),
    );
    expect(q.cuts).toEqual([kept]);
  });

  it('counts texts, a picture and timing as content, not status, still or opacity', () => {
    const base = createCut('p', 0);
    expect(rowHasContent(null, null)).toBe(false);
    expect(rowHasContent(rowInk(['dur']), null)).toBe(true);
    for (const extra of [{ take: '2' }, { refImage: 'data:' }, { start: 1 }, { durationSec: 0 }]) {
      expect(rowHasContent(rowInk(), { ...base, ...extra })).toBe(true);
    }
    for (const extra of [{ status: 'OK' as const }, { still: 3 }, { refOpacity: 20 }, { scene: '' }]) {
      expect(rowHasContent(rowInk(), { ...base, ...extra })).toBe(false);
    }
  });

  it('lists used slots in ascending order', () => {
    const p = twoPageProject();
    const [p0, p1] = p.sheet.pages;
    const cache = new Map([[p1.id, [rowInk(['scene']), rowInk(), rowInk(), rowInk(), rowInk()]]]);
    const q = { ...p, cuts: [{ ...createCut(p0.id, 4), notes: 'n' }] };
    expect(usedSlots({ get: (id) => cache.get(id) ?? null }, q)).toEqual([4, 5]);
  });
});

describe('cut record edits', () => {
  it('revives a tombstoned record with the typed action, and its undo removes it without a new tombstone', async () => {
    const p = twoPageProject();
    const pid = p.sheet.pages[0].id;
    const ctx = session(p);
    const old: Cut = { ...createCut(pid, 2), status: 'OK' };
    ctx.tombstones.set(slotKey(pid, 2), old);
    expect(editCutField(ctx, pid, 2, 'action', 'runs', () => {})).toBe(true);
    expect(findCutAt(ctx.project(), pid, 2)).toEqual({ ...old, action: 'runs' });
    expect(ctx.tombstones.size).toBe(0);
    expect(ctx.undo.top?.label).toBe('edit action');
    await ctx.undo.undo();
    expect(ctx.project().cuts).toEqual([]);
    expect(ctx.tombstones.size).toBe(0);
    await ctx.undo.redo();
    expect(findCutAt(ctx.project(), pid, 2)?.action).toBe('runs');
  });

  it('pushes no entry for an edit that changes nothing, and refuses an unreadable duration', () => {
    const p = twoPageProject();
    const pid = p.sheet.pages[0].id;
    const cut = { ...createCut(pid, 0), start: 1, end: 24 };
    const ctx = session({ ...p, cuts: [cut] });
    expect(editCutField(ctx, pid, 0, 'dur', '', () => {}, 'tc')).toBe(true);
    expect(patchCut(ctx, pid, 0, { status: 'TODO' })).toBe(true);
    expect(ctx.undo.canUndo).toBe(false);
    const told = vi.fn();
    expect(editCutField(ctx, pid, 0, 'dur', '1:2:3:4:5', told, 'tc')).toBe(false);
    expect(told).toHaveBeenCalledOnce();
    expect(ctx.project().cuts[0]).toBe(cut);
  });

  it('patches fields and removes those given without a value', () => {
    const p = twoPageProject();
    const pid = p.sheet.pages[0].id;
    const ctx = session({ ...p, cuts: [{ ...createCut(pid, 1), take: '3', sound: 'bang' }] });
    patchCut(ctx, pid, 1, { status: 'WIP', take: undefined, sound: '', still: 4 });
    const c = findCutAt(ctx.project(), pid, 1)!;
    expect(c).toMatchObject({ status: 'WIP', still: 4 });
    expect(c).not.toHaveProperty('take');
    expect(c).not.toHaveProperty('sound');
    expect(ctx.undo.top?.label).toBe('edit cut');
  });

  it('refuses nothing when the change answers a cut and false when it answers none', () => {
    const p = twoPageProject();
    const ctx = session(p);
    expect(editCutRecord(ctx, p.sheet.pages[0].id, 0, () => null, 'x')).toBe(false);
  });
});

describe('reference images', () => {
  function refContext(p: Project, over: Partial<RefImageContext> = {}) {
    const base = session(p);
    const ctx: RefImageContext & { undo: UndoManager } = {
      ...base,
      prepareRefImage: async (u) => `${u}#png`,
      logError: vi.fn(),
      showRefUnsupported: vi.fn(),
      projectFolder: () => '/proj',
      importRefImage: vi.fn(async () => 'Refs/x.png'),
      stillOpen: () => true,
      ...over,
      undo: base.undo,
    };
    return ctx;
  }

  it('sets the prepared image with opacity 50 on a new row and stores it under "ref"', async () => {
    const p = twoPageProject();
    const pid = p.sheet.pages[0].id;
    const ctx = refContext(p);
    expect(await setRefImage(ctx, pid, 0, 'data:image/webp;base64,AA', 'a.webp')).toBe(true);
    expect(findCutAt(ctx.project(), pid, 0)).toMatchObject({
      refImage: 'data:image/webp;base64,AA#png',
      refOpacity: 50,
      refName: 'a.webp',
    });
    expect(ctx.importRefImage).toHaveBeenCalledWith(
      '/proj',
      'data:image/webp;base64,AA#png',
      'a.webp',
      'ref',
    );
  });

  it('keeps the cut opacity, names the file after the cut and skips storing for an unsaved project', async () => {
    const p = twoPageProject();
    const pid = p.sheet.pages[0].id;
    const cut = { ...createCut(pid, 1), refOpacity: 20 };
    const saved = refContext({ ...p, cuts: [cut] });
    await setRefImage(saved, pid, 1, 'data:image/png;base64,AA', 'b.png');
    expect(findCutAt(saved.project(), pid, 1)?.refOpacity).toBe(20);
    expect(saved.importRefImage).toHaveBeenCalledWith('/proj', expect.any(String), 'b.png', cut.id);
    const unsaved = refContext(p, { projectFolder: () => null });
    await setRefImage(unsaved, pid, 1, 'data:image/png;base64,AA', 'b.png');
    expect(unsaved.importRefImage).not.toHaveBeenCalled();
  });

  it('reports an unusable image and changes nothing', async () => {
    const p = twoPageProject();
    const ctx = refContext(p, { prepareRefImage: () => Promise.reject(new Error('empty image')) });
    expect(await setRefImage(ctx, p.sheet.pages[0].id, 0, 'data:x', 'x')).toBe(false);
    expect(ctx.logError).toHaveBeenCalledWith('ref image', expect.any(Error));
    expect(ctx.showRefUnsupported).toHaveBeenCalledOnce();
    expect(ctx.project()).toBe(p);
  });

  it('drops an image prepared while another project was opened: nothing is set or stored', async () => {
    const p = twoPageProject();
    let open = true;
    const ctx = refContext(p, {
      prepareRefImage: async (u) => {
        open = false;
        return u;
      },
      stillOpen: () => open,
    });
    expect(await setRefImage(ctx, p.sheet.pages[0].id, 0, 'data:image/png;base64,AA', 'd.png')).toBe(false);
    expect(ctx.importRefImage).not.toHaveBeenCalled();
    expect(ctx.project()).toBe(p);
  });

  it('logs a failed store in the project folder as "import ref"', async () => {
    const p = twoPageProject();
    const ctx = refContext(p, { importRefImage: () => Promise.reject(new Error('disk full')) });
    await setRefImage(ctx, p.sheet.pages[0].id, 0, 'data:image/png;base64,AA', 'c.png');
    await Promise.resolve();
    expect(ctx.logError).toHaveBeenCalledWith('import ref', expect.any(Error));
  });
});

describe('ink refresh timer', () => {
  afterEach(() => vi.useRealTimers());

  it('runs 250 ms after the first notification of a burst, once', () => {
    vi.useFakeTimers();
    const run = vi.fn();
    const timer = createInkRefreshTimer(run);
    timer.notify();
    vi.advanceTimersByTime(100);
    timer.notify();
    vi.advanceTimersByTime(149);
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledOnce();
    timer.notify();
    expect(timer.pending).toBe(true);
    timer.runNow();
    vi.advanceTimersByTime(1000);
    expect(run).toHaveBeenCalledTimes(2);
    timer.notify();
    timer.cancel();
    vi.advanceTimersByTime(1000);
    expect(run).toHaveBeenCalledTimes(2);
  });
});
