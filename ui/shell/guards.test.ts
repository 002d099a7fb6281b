import { expect, test } from 'vitest';
import { isBrowserKey, type KeyChord } from './guards';

const chord = (spec: string): KeyChord => {
  const parts = spec.split(' ');
  const key = parts.pop()!;
  return {
    key,
    ctrlKey: parts.includes('Ctrl'),
    metaKey: parts.includes('Meta'),
    shiftKey: parts.includes('Shift'),
    altKey: parts.includes('Alt'),
  };
};

test.each([
  ['F3', true],
  ['F5', true],
  ['Shift F7', true],
  ['F12', true],
  ['BrowserRefresh', true],
  ['BrowserHome', true],
  ['Ctrl r', true],
  ['Ctrl Shift R', true],
  ['Meta p', true],
  ['Ctrl Alt f', true],
  ['Ctrl 0', true],
  ['Ctrl =', true],
  ['Ctrl Shift +', true],
  ['Ctrl -', true],
  ['Ctrl ;', true],
  ['Ctrl Shift I', true],
  ['Ctrl Shift C', true],
  ['Ctrl Shift Delete', true],
  ['Alt ArrowLeft', true],
  ['Alt ArrowRight', true],
  ['Alt Home', true],
  ['F1', false],
  ['F11', false],
  ['r', false],
  ['Shift I', false],
  ['Ctrl i', false],
  ['Ctrl c', false],
  ['Ctrl Delete', false],
  ['Ctrl z', false],
  ['Ctrl s', false],
  ['ArrowLeft', false],
  ['Home', false],
  ['Alt ArrowUp', false],
  ['0', false],
])('%s is a browser key: %s', (spec, expected) => {
  expect(isBrowserKey(chord(spec))).toBe(expected);
});
