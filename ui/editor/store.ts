// A value held outside React: read it, replace it, and hear when it changed. The editor's
// state lives in one of these; components read it through `useStoreValue`.

/** A subscribable value. */
export interface Store<S> {
  /** The current value, also between renders. */
  getState(): S;
  /** Replaces the value with `change(current)`; listeners hear of it only when it differs. */
  update(change: (state: S) => S): void;
  /** Calls `listener` after every change; answers the unsubscribe. */
  subscribe(listener: () => void): () => void;
}

/** A store holding `initial`. */
export function createStore<S>(initial: S): Store<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    getState: () => state,
    update(change) {
      const next = change(state);
      if (Object.is(next, state)) return;
      state = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
