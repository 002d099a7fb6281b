import { describe, expect, it } from 'vitest';
import { ActionRegistry, type ActionContext } from './action';

const ctx = {} as ActionContext;

describe('action registry', () => {
  it('performs an enabled action with the key index, and leaves a disabled or unknown one alone', () => {
    const done: string[] = [];
    let open = false;
    const registry = new ActionRegistry().add([
      { id: 'a', label: 'A', perform: (_c, index) => void done.push(`a${index}`) },
      { id: 'b', label: 'B', enabled: () => open, perform: () => void done.push('b') },
    ]);
    expect([registry.perform('a', ctx, 2), registry.perform('b', ctx), registry.perform('c', ctx)]).toEqual([
      true,
      false,
      false,
    ]);
    open = true;
    expect(registry.perform('b', ctx)).toBe(true);
    expect(done).toEqual(['a2', 'b']);
    expect([registry.enabled('b', ctx), registry.enabled('c', ctx)]).toEqual([true, false]);
  });

  it('refuses a second action with the same id', () => {
    const registry = new ActionRegistry().add([{ id: 'a', label: 'A', perform: () => {} }]);
    expect(() => registry.add([{ id: 'a', label: 'A2', perform: () => {} }])).toThrow(
      'action a is added twice',
    );
  });
});
