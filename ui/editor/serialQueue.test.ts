import { describe, expect, it } from 'vitest';
import { createSerialQueue } from './serialQueue';

function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('serial lane', () => {
  it('starts each operation only after the one before has settled, in call order', async () => {
    const run = createSerialQueue();
    const log: string[] = [];
    const gate = deferred();
    const first = run(async () => {
      log.push('first start');
      await gate.promise;
      log.push('first end');
      return 1;
    });
    const second = run(() => {
      log.push('second');
      return 2;
    });
    await Promise.resolve();
    await Promise.resolve();
    expect(log).toEqual(['first start']);
    gate.resolve();
    expect(await Promise.all([first, second])).toEqual([1, 2]);
    expect(log).toEqual(['first start', 'first end', 'second']);
  });

  it('fails only the caller of a failing operation; the lane goes on', async () => {
    const run = createSerialQueue();
    const log: string[] = [];
    const failing = run(async () => {
      log.push('a');
      throw new Error('broken');
    });
    const throwing = run(() => {
      log.push('b');
      throw new Error('thrown at once');
    });
    const after = run(async () => {
      log.push('c');
      return 'still runs';
    });
    await expect(failing).rejects.toThrow('broken');
    await expect(throwing).rejects.toThrow('thrown at once');
    await expect(after).resolves.toBe('still runs');
    expect(log).toEqual(['a', 'b', 'c']);
  });

  it('gives each session its own lane', async () => {
    const one = createSerialQueue();
    const two = createSerialQueue();
    const gate = deferred();
    void one(() => gate.promise);
    await expect(two(async () => 'not held')).resolves.toBe('not held');
    gate.resolve();
  });
});
