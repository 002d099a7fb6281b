// The one way components read a store: a selected piece of its value, drawn again only when
// that piece changes. A selector answers a value of the state or a primitive, never a new
// object, so an unchanged piece compares equal.

import { useCallback, useRef, useSyncExternalStore } from 'react';
import type { Store } from './store';

/** The piece of the store's value that `select` picks. */
export function useStoreValue<S, T>(
  store: Pick<Store<S>, 'getState' | 'subscribe'>,
  select: (state: S) => T,
): T {
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  return useSyncExternalStore(subscribe, () => select(store.getState()));
}

/**
 * The store's whole value, drawn again only when a field other than `apart` changes: for a
 * root that builds everything from the state while the fields kept apart, which change often,
 * are drawn by components that read them on their own. Those fields of the answer may be old.
 */
export function useStoreStateApart<S extends object>(
  store: Pick<Store<S>, 'getState' | 'subscribe'>,
  apart: readonly (keyof S)[],
): S {
  const last = useRef<S | null>(null);
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  return useSyncExternalStore(subscribe, () => {
    const next = store.getState();
    const prev = last.current;
    if (prev && prev !== next && sameApartFrom(prev, next, apart)) return prev;
    last.current = next;
    return next;
  });
}

function sameApartFrom<S extends object>(a: S, b: S, apart: readonly (keyof S)[]): boolean {
  const keys = Object.keys(b) as (keyof S)[];
  if (Object.keys(a).length !== keys.length) return false;
  return keys.every((key) => apart.includes(key) || Object.is(a[key], b[key]));
}
