// The one duration display mode of the whole editor, kept in local storage. Components
// read it with `useSyncExternalStore(subscribeDurationMode, durationMode)`.

/** How durations are shown: frame count, time code, or seconds and frames. */
export type DurationMode = 'frames' | 'tc' | 'secf';

/** The display modes in cycling order. */
export const durationModes: readonly DurationMode[] = ['frames', 'tc', 'secf'];

/** Whether a text is one of the display modes. */
export function isDurationMode(v: unknown): v is DurationMode {
  return v === 'frames' || v === 'tc' || v === 'secf';
}

/** The local-storage key of the display mode. */
export const durationModeStorageKey = 'tessaplan.durFormat';

/** The part of the Storage interface the mode store uses. */
export interface ModeStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** A display-mode store over a storage; the editor uses the one over local storage. */
export interface DurationModeStore {
  get(): DurationMode;
  set(mode: DurationMode): void;
  cycle(): DurationMode;
  subscribe(listener: () => void): () => void;
}

/** A store that reads its mode once from the storage ("frames" when missing or unknown). */
export function createDurationModeStore(storage: ModeStorage | null): DurationModeStore {
  let mode: DurationMode = 'frames';
  try {
    const stored = storage?.getItem(durationModeStorageKey);
    if (isDurationMode(stored)) mode = stored;
  } catch {
    // Storage unavailable: the default stands.
  }
  const listeners = new Set<() => void>();
  const store: DurationModeStore = {
    get: () => mode,
    set(next) {
      if (next === mode) return;
      mode = next;
      try {
        storage?.setItem(durationModeStorageKey, next);
      } catch {
        // The mode then holds for this run only.
      }
      for (const l of [...listeners]) l();
    },
    cycle() {
      store.set(durationModes[(durationModes.indexOf(mode) + 1) % durationModes.length]);
      return mode;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return store;
}

function pageStorage(): ModeStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

let shared: DurationModeStore | null = null;
function sharedStore(): DurationModeStore {
  shared ??= createDurationModeStore(pageStorage());
  return shared;
}

/** The current display mode. */
export function durationMode(): DurationMode {
  return sharedStore().get();
}

/** Makes a mode current, stores it and tells every subscriber. */
export function setDurationMode(mode: DurationMode): void {
  sharedStore().set(mode);
}

/** Steps frames → tc → secf → frames and answers the new mode. */
export function cycleDurationMode(): DurationMode {
  return sharedStore().cycle();
}

/** Calls the listener on every change of the mode; answers the function that stops it. */
export function subscribeDurationMode(listener: () => void): () => void {
  return sharedStore().subscribe(listener);
}
