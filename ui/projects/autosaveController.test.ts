import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { t } from '../i18n/language';
import { createSerialQueue } from '../editor/serialQueue';
import {
  createAutosave,
  rescueWaitLimitMs,
  type AutosaveInputs,
  type AutosaveWindow,
} from './autosaveController';
import { FakeLayerStore, fixtureProject } from '../testing/autosaveFixtures';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { defaultPreferences } from './prefs';

let host: FakeHost;
beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  host = installFakeHost({ dataDir: '/data' });
});
afterEach(() => {
  host.bridge.remove();
  vi.useRealTimers();
});

const minute = 60000;

// An editor root as the autosave sees it, with the state its callbacks keep.
function editor(change: Partial<AutosaveInputs> = {}) {
  const store = new FakeLayerStore();
  store.draw('p1', 'a', 1);
  const state: AutosaveInputs = {
    project: fixtureProject(),
    file: null,
    store,
    lane: createSerialQueue(),
    getBytes: () => null,
    undoVersion: 1,
    dirtySignature: () => 'S',
    documentDirty: true,
    saveRunning: false,
    rowPlanRunning: false,
    stroking: false,
    preferences: { ...defaultPreferences },
    lastSaveActivityAt: 0,
    autosaveError: null,
    ...change,
  };
  const seen = { messages: [] as string[], logged: [] as string[], lastAutosaveAt: null as number | null };
  const autosave = createAutosave({
    getState: () => state,
    onAutosaved: (_path, at) => {
      state.lastSaveActivityAt = at;
      seen.lastAutosaveAt = at;
      state.autosaveError = null;
    },
    onAutosaveFailed: (text, at) => {
      state.lastSaveActivityAt = at;
      state.autosaveError = text;
    },
    showMessage: async (message) => void seen.messages.push(message),
    logError: (tag) => void seen.logged.push(tag),
  });
  return { state, seen, autosave };
}

const written = () => host.autosaves().length;

describe('the autosave schedule', () => {
  test('the first timed autosave comes between 15 minutes and 15 minutes 20 seconds after the last save', async () => {
    const { state, seen, autosave } = editor({ lastSaveActivityAt: 5000 });
    autosave.start();
    autosave.start();
    await vi.advanceTimersByTimeAsync(15 * minute);
    expect(written()).toBe(0);
    await vi.advanceTimersByTimeAsync(20000);
    expect(host.autosaves()).toEqual(['/data/Auto Saves/Untitled-01.bak']);
    expect(seen.lastAutosaveAt).toBe(15 * minute + 20000);
    expect(state.lastSaveActivityAt).toBe(15 * minute + 20000);
    autosave.stop();
    state.undoVersion = 2;
    await vi.advanceTimersByTimeAsync(60 * minute);
    expect(written()).toBe(1);
  });

  test('with nothing changed since the last autosave later checks write nothing; an undo allows the next one', async () => {
    const { state, autosave } = editor({ preferences: { ...defaultPreferences, autosaveMin: 1 } });
    autosave.start();
    await vi.advanceTimersByTimeAsync(minute);
    expect(written()).toBe(1);
    await vi.advanceTimersByTimeAsync(10 * minute);
    expect(written()).toBe(1);
    state.undoVersion += 1;
    await vi.advanceTimersByTimeAsync(minute);
    expect(written()).toBe(2);
  });

  test('with autosave off or a stroke being drawn the timer writes nothing, while a forced run still writes', async () => {
    const { state, autosave } = editor({
      preferences: { ...defaultPreferences, autosave: false },
      lastSaveActivityAt: -20 * minute,
    });
    autosave.start();
    await vi.advanceTimersByTimeAsync(minute);
    expect(written()).toBe(0);
    state.preferences = { ...defaultPreferences };
    state.stroking = true;
    await vi.advanceTimersByTimeAsync(20000);
    expect(written()).toBe(0);
    expect(await autosave.runAutosave(true)).toBe('/data/Auto Saves/Untitled-01.bak');
  });

  test('a forced run while a save runs answers null and calls nothing', async () => {
    const { autosave } = editor({ saveRunning: true });
    expect(await autosave.runAutosave(true)).toBeNull();
    expect(host.log()).toEqual([]);
  });

  test('a second run while one is pending is skipped, and the lane runs the autosave after the work queued before it', async () => {
    const { state, autosave } = editor();
    let finishUndo = () => undefined as void;
    const order: string[] = [];
    void state.lane(
      () =>
        new Promise<void>((resolve) => {
          finishUndo = () => {
            order.push('undo');
            resolve();
          };
        }),
    );
    const first = autosave.runAutosave(true);
    expect(await autosave.runAutosave(true)).toBeNull();
    state.project = { ...state.project, name: 'Changed in the lane' };
    finishUndo();
    await first.then((path) => order.push(path!));
    expect(order).toEqual(['undo', '/data/Auto Saves/Untitled-01.bak']);
    const stored = JSON.parse(new TextDecoder().decode(host.disk.get('/data/Auto Saves/Untitled-01.bak')));
    expect(JSON.parse(stored.manifest).name).toBe('Changed in the lane');
  });

  test('a streak of failures shows one message; after a success the next failure shows it again', async () => {
    const { state, seen, autosave } = editor();
    const failure = 'Write failed: No space left on device';
    const timedRun = () => {
      state.lastSaveActivityAt = -20 * minute;
      return autosave.runAutosave();
    };
    for (let run = 0; run < 3; run += 1) {
      host.failNext('autosave_begin', failure);
      expect(await timedRun()).toBeNull();
    }
    expect(seen.messages).toEqual([t('app.autosaveFailed', { error: failure })]);
    expect(state.autosaveError).toBe(failure);
    // A failed attempt counts as activity: the next timed check waits a whole interval again.
    expect(state.lastSaveActivityAt).toBe(0);
    expect(await autosave.runAutosave()).toBeNull();
    expect(seen.logged).toHaveLength(3);

    expect(await timedRun()).toBe('/data/Auto Saves/Untitled-01.bak');
    expect(state.autosaveError).toBeNull();
    state.undoVersion += 1;
    host.failNext('autosave_begin', failure);
    await timedRun();
    expect(seen.messages).toHaveLength(2);
  });

  test('a forced run that fails shows no message but sets the badge', async () => {
    const { state, seen, autosave } = editor();
    host.failNext('autosave_put_bytes', 'Write failed: disk full');
    expect(await autosave.runAutosave(true)).toBeNull();
    expect(seen.messages).toEqual([]);
    expect(state.autosaveError).toBe('Write failed: disk full');
    expect(seen.logged).toEqual(['autosave failed']);
  });

  test('a failure raised on the page is shown as "Error: " and its message', async () => {
    const { state, autosave } = editor();
    state.store = {
      layerRevision: () => 1,
      exportLayerBlob: () => Promise.reject(new Error('canvas lost')),
    };
    expect(await autosave.runAutosave(true)).toBeNull();
    expect(state.autosaveError).toBe('Error: canvas lost');
    expect(host.log().at(-1)).toBe('autosave_abort');
  });

  test('the window functions are set once and run forced', async () => {
    const { autosave } = editor({ documentDirty: false });
    const target: {
      __tsplAutosaveNow?: () => Promise<string | null>;
      __tsplRescue?: () => Promise<string | null>;
    } = {};
    autosave.installWindowFunctions(target, true);
    expect(await target.__tsplRescue!()).toBeNull();
    expect(await target.__tsplAutosaveNow!()).toBe('/data/Auto Saves/Untitled-01.bak');
  });

  test("a release build gets the crash screen's rescue but no forced autosave", () => {
    const { autosave } = editor({ documentDirty: false });
    const target: AutosaveWindow = {};
    autosave.installWindowFunctions(target, false);
    expect(typeof target.__tsplRescue).toBe('function');
    expect(target.__tsplAutosaveNow).toBeUndefined();
  });
});

describe('the rescue after a crash', () => {
  test('with nothing unsaved it answers null without calling the host', async () => {
    const { autosave } = editor({ documentDirty: false });
    expect(await autosave.rescue()).toBeNull();
    expect(host.log()).toEqual([]);
  });

  test('with unsaved work and nothing running it writes an autosave at once, whatever the schedule says', async () => {
    const { autosave } = editor({ stroking: true, preferences: { ...defaultPreferences, autosave: false } });
    expect(await autosave.rescue()).toBe('/data/Auto Saves/Untitled-01.bak');
  });

  test('behind a pending autosave it waits for it and then writes its own', async () => {
    const { autosave } = editor({ lastSaveActivityAt: -20 * minute });
    const release = host.hold('autosave_end');
    const timed = autosave.runAutosave();
    await vi.advanceTimersByTimeAsync(0);
    const rescued = autosave.rescue();
    await vi.advanceTimersByTimeAsync(1000);
    expect(written()).toBe(0);
    release();
    expect(await timed).toBe('/data/Auto Saves/Untitled-01.bak');
    await vi.advanceTimersByTimeAsync(1000);
    expect(await rescued).toBe('/data/Auto Saves/Untitled-02.bak');
  });

  test.each([
    ['a save that leaves nothing unsaved: null', true, null],
    ['a save that failed: the work is autosaved', false, '/data/Auto Saves/Untitled-01.bak'],
  ])('behind a running save it waits and decides again; %s', async (_name, saveSucceeds, answer) => {
    const { state, autosave } = editor({ saveRunning: true });
    let finishSave = () => undefined as void;
    const save = state
      .lane(
        () =>
          new Promise<void>((resolve) => {
            finishSave = resolve;
          }),
      )
      .then(() => {
        state.saveRunning = false;
        if (saveSucceeds) state.documentDirty = false;
      });
    const rescued = autosave.rescue();
    await vi.advanceTimersByTimeAsync(5000);
    expect(host.log()).toEqual([]);
    finishSave();
    await save;
    await vi.advanceTimersByTimeAsync(1000);
    expect(await rescued).toBe(answer);
  });

  test('when the save is still choosing its place, the rescue looks again until it has gone', async () => {
    const { state, autosave } = editor({ saveRunning: true });
    const rescued = autosave.rescue();
    await vi.advanceTimersByTimeAsync(10000);
    state.saveRunning = false;
    await vi.advanceTimersByTimeAsync(1000);
    expect(await rescued).toBe('/data/Auto Saves/Untitled-01.bak');
  });

  test('when nothing could be written it fails with the host error, keeps the badge and shows no message', async () => {
    const { state, seen, autosave } = editor();
    host.failNext('autosave_end', 'Write failed: No space left on device');
    await expect(autosave.rescue()).rejects.toBe('Write failed: No space left on device');
    expect(state.autosaveError).toBe('Write failed: No space left on device');
    expect(seen.messages).toEqual([]);
    expect(seen.logged).toEqual(['autosave failed']);
  });

  test('a save that never ends makes the rescue fail once the crash screen has stopped waiting', async () => {
    const { autosave } = editor({ saveRunning: true });
    const rescued = autosave.rescue();
    const outcome = expect(rescued).rejects.toThrow(/not autosaved/);
    await vi.advanceTimersByTimeAsync(rescueWaitLimitMs + 1000);
    await outcome;
  });

  test('outside the host unsaved work cannot be kept, and the rescue says so by failing', async () => {
    host.bridge.remove();
    const { autosave } = editor();
    await expect(autosave.rescue()).rejects.toThrow();
  });
});
