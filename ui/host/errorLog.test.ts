import { describe, expect, test, vi } from 'vitest';
import { createErrorLog, errorLogCap, errorText } from './errorLog';

vi.mock('./host', () => ({ invoke: vi.fn(), isNativeHost: () => false }));

function harness(native = true) {
  let clock = 0;
  const sent: string[] = [];
  const log = createErrorLog({
    native: () => native,
    send: async (text) => void sent.push(text),
    now: () => clock,
    console: () => undefined,
  });
  return { log, sent, advance: (ms: number) => (clock += ms) };
}

describe('errorText', () => {
  test.each<[string, unknown, string]>([
    ['a string is itself', 'boom', 'boom'],
    ['an object as JSON', { a: 1 }, '{"a":1}'],
    ['undefined by its plain conversion', undefined, 'undefined'],
    ['a BigInt by its plain conversion', 10n, '10'],
  ])('%s', (_n, value, text) => expect(errorText(value)).toBe(text));

  test('an Error gives its name and message, then its stack', () => {
    const withStack = new TypeError('bad');
    expect(errorText(withStack)).toBe(withStack.stack);
    const bare = new RangeError('far');
    bare.stack = '';
    expect(errorText(bare)).toBe('RangeError: far');
    // A stack of frames only, as WebKit gives it.
    const framesOnly = new Error('cannot read file');
    framesOnly.stack =
      'open@tessaplan://localhost/assets/index.js:1:200\nload@tessaplan://localhost/assets/index.js:1:90';
    expect(errorText(framesOnly)).toBe(`Error: cannot read file\n${framesOnly.stack}`);
  });
});

describe('logError', () => {
  test('a repeated text is sent again only after 5 s', () => {
    const { log, sent, advance } = harness();
    log('main: error', 'same');
    advance(4999);
    log('main: error', 'same');
    advance(1);
    log('main: error', 'same');
    expect(sent).toEqual(['[main: error] same', '[main: error] same']);
  });

  test('alternating texts are all sent until the cap of 200', () => {
    const { log, sent } = harness();
    for (let i = 0; i < 250; i++) log('t', i % 2 ? 'a' : 'b');
    expect(sent).toHaveLength(errorLogCap);
  });

  test('the text is cut to 8000 UTF-16 code units', () => {
    const { log, sent } = harness();
    log('t', 'x'.repeat(9000));
    expect(sent[0]).toHaveLength(8000);
    expect(sent[0].startsWith('[t] xxx')).toBe(true);
  });

  test('outside the host nothing is sent', () => {
    const { log, sent } = harness(false);
    log('t', 'e');
    expect(sent).toEqual([]);
  });

  test('a failing send is ignored', async () => {
    const log = createErrorLog({
      native: () => true,
      send: () => Promise.reject(new Error('host gone')),
      now: () => 0,
      console: () => undefined,
    });
    expect(() => log('t', 'e')).not.toThrow();
  });
});
