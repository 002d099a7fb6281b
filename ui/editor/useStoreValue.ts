// The one way components read a store: a selected piece of its value, drawn again only when
// that piece changes. A selector answers a value of the state or a primitive, never a new
// object, so an unchanged piece compares equal.

import { useCallback, useSyncExternalStore } from 'react';
import type { Store } from './store';

/** The piece of the store's value that `select` picks. */
export function useStoreValue<S, T>(
  store: Pick<Store<S>, 'getState' | 'subscribe'>,
  select: (state: S) => T,
): T {
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  return useSyncExternalStore(subscribe, () => select(store.getState()));
}
