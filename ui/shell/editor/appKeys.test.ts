import { describe, expect, test } from 'vitest';
import { appKeyAction, takesKey, type KeyContext } from './appKeys';

const key = (k: string, code: string, mods: { ctrl?: boolean; shift?: boolean; meta?: boolean } = {}) => ({
  key: k,
  code,
  ctrlKey: mods.ctrl ?? false,
  metaKey: mods.meta ?? false,
  shiftKey: mods.shift ?? false,
  altKey: false,
});
const sheet: KeyContext = { fromField: false, modalOpen: false, view: 'sheet' };

describe('which action a key press asks for', () => {
  test.each([
    [
      'Ctrl+S in a text field saves from the field',
      key('s', 'KeyS', { ctrl: true }),
      { ...sheet, fromField: true },
      { kind: 'saveFromField', saveAs: false },
    ],
    [
      'Ctrl+Shift+S in a field saves as',
      key('S', 'KeyS', { ctrl: true, shift: true }),
      { ...sheet, fromField: true },
      { kind: 'saveFromField', saveAs: true },
    ],
    [
      'Ctrl+Z in a field is left to the field',
      key('z', 'KeyZ', { ctrl: true }),
      { ...sheet, fromField: true },
      null,
    ],
    [
      'Ctrl+S in a field under the Hub does nothing',
      key('s', 'KeyS', { ctrl: true }),
      { ...sheet, fromField: true, modalOpen: true },
      null,
    ],
    [
      'Ctrl+N under the Hub does nothing',
      key('n', 'KeyN', { ctrl: true }),
      { ...sheet, modalOpen: true },
      null,
    ],
    ['a tool key under the Hub does nothing', key('b', 'KeyB'), { ...sheet, modalOpen: true }, null],
    ['Ctrl+/ shows the shortcuts', key('/', 'Slash', { ctrl: true }), sheet, { kind: 'shortcuts' }],
    ['Meta counts as Ctrl', key('o', 'KeyO', { meta: true }), sheet, { kind: 'open' }],
    ['Ctrl+W closes', key('w', 'KeyW', { ctrl: true }), sheet, { kind: 'close' }],
    ['Ctrl+Q quits', key('q', 'KeyQ', { ctrl: true }), sheet, { kind: 'quit' }],
    [
      'Ctrl+Shift+S saves as',
      key('S', 'KeyS', { ctrl: true, shift: true }),
      sheet,
      { kind: 'save', saveAs: true },
    ],
    [
      'Ctrl+Z undoes in any view',
      key('z', 'KeyZ', { ctrl: true }),
      { ...sheet, view: 'timeline' },
      { kind: 'history', direction: 'undo' },
    ],
    ['Ctrl+Y redoes', key('y', 'KeyY', { ctrl: true }), sheet, { kind: 'history', direction: 'redo' }],
    [
      'Ctrl+Shift+Z redoes',
      key('Z', 'KeyZ', { ctrl: true, shift: true }),
      sheet,
      { kind: 'history', direction: 'redo' },
    ],
    ['Ctrl+0 fits the sheet', key('0', 'Digit0', { ctrl: true }), sheet, { kind: 'fit' }],
    [
      'Ctrl+0 outside the sheet does nothing',
      key('0', 'Digit0', { ctrl: true }),
      { ...sheet, view: 'shotlist' },
      null,
    ],
    ['Ctrl+= zooms in', key('=', 'Equal', { ctrl: true }), sheet, { kind: 'zoom', factor: 1.25 }],
    ['Ctrl+- zooms out', key('-', 'Minus', { ctrl: true }), sheet, { kind: 'zoom', factor: 0.8 }],
    [
      'Shift+2 shows the shot list from the timeline',
      key('@', 'Digit2', { shift: true }),
      { ...sheet, view: 'timeline' },
      { kind: 'view', view: 'shotlist' },
    ],
    ['Space toggles playback on the sheet', key(' ', 'Space'), sheet, { kind: 'play' }],
    ['Space is left to the timeline there', key(' ', 'Space'), { ...sheet, view: 'timeline' }, null],
    ['B picks the brush', key('b', 'KeyB'), sheet, { kind: 'tool', id: 'sheet.brush', index: 0 }],
    [
      '3 picks the third size preset',
      key('3', 'Digit3'),
      sheet,
      { kind: 'tool', id: 'sheet.sizePreset', index: 2 },
    ],
    ['] grows the tool', key(']', 'BracketRight'), sheet, { kind: 'tool', id: 'sheet.sizeUp', index: 0 }],
    ['a tool key outside the sheet does nothing', key('b', 'KeyB'), { ...sheet, view: 'shotlist' }, null],
    ['an unbound key does nothing', key('k', 'KeyK'), sheet, null],
  ] as const)('%s', (_name, event, ctx, expected) => {
    expect(appKeyAction(event, ctx)).toEqual(expected);
  });

  test('tool keys leave the default alone; every other action takes the key', () => {
    expect(takesKey({ kind: 'tool', id: 'sheet.brush', index: 0 })).toBe(false);
    expect(takesKey({ kind: 'play' })).toBe(true);
    expect(takesKey({ kind: 'history', direction: 'undo' })).toBe(true);
  });
});
