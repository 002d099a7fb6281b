// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { createStore } from './store';
import { useStoreStateApart } from './useStoreValue';

afterEach(cleanup);

test('the state with fields apart draws again for every other field, not for those, and then shows them new', () => {
  const store = createStore({ name: 'a', count: 0, tick: 0 });
  const seen: string[] = [];
  function Root() {
    const s = useStoreStateApart(store, ['count', 'tick']);
    seen.push(`${s.name}/${s.count}/${s.tick}`);
    return null;
  }
  render(<Root />);
  act(() => store.update((s) => ({ ...s, count: 1 })));
  act(() => store.update((s) => ({ ...s, tick: 1, count: 2 })));
  expect(seen).toEqual(['a/0/0']);
  act(() => store.update((s) => ({ ...s, name: 'b' })));
  expect(seen).toEqual(['a/0/0', 'b/2/1']);
});
