import { describe, expect, test } from 'vitest';
import {
  displayKeyCombo,
  matchesShortcut,
  shortcutKeyIndex,
  shortcutLabel,
  shortcutTable,
  type KeyLike,
} from './shortcuts';

function key(key: string, code: string, mods: Partial<KeyLike> = {}): KeyLike {
  return { key, code, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods };
}

describe('shortcut matching', () => {
  test.each<[string, KeyLike, string, number]>([
    ['Ctrl+Y is redo', key('y', 'KeyY', { ctrlKey: true }), 'edit.redo', 1],
    ['Ctrl+Shift+Z is redo', key('Z', 'KeyZ', { ctrlKey: true, shiftKey: true }), 'edit.redo', 0],
    ['Ctrl+Shift+Z is not undo', key('Z', 'KeyZ', { ctrlKey: true, shiftKey: true }), 'edit.undo', -1],
    ['Meta+S saves', key('s', 'KeyS', { metaKey: true }), 'file.save', 0],
    ['numpad 3 is the third size preset', key('3', 'Numpad3'), 'sheet.sizePreset', 2],
    ['Shift+1 through the physical key', key('!', 'Digit1', { shiftKey: true }), 'view.sheet', 0],
    ['yen sign resets the timeline zoom', key('\u00a5', 'IntlYen'), 'timeline.zoomReset', 0],
    ['Shift+B is not brush', key('B', 'KeyB', { shiftKey: true }), 'sheet.brush', -1],
    ['Shift+B is not mark in', key('B', 'KeyB', { shiftKey: true }), 'timeline.markIn', -1],
    ['Ctrl+Alt+S is not save', key('s', 'KeyS', { ctrlKey: true, altKey: true }), 'file.save', -1],
    ['Ctrl++ with Shift zooms in', key('+', 'Equal', { ctrlKey: true, shiftKey: true }), 'sheet.zoomIn', 1],
    [
      'Ctrl+/ with Shift opens the list',
      key('?', 'Slash', { ctrlKey: true, shiftKey: true }),
      'help.shortcuts',
      -1,
    ],
    ['Ctrl+/ opens the list', key('/', 'Slash', { ctrlKey: true }), 'help.shortcuts', 0],
    ['a letter on another layout by its character', key('b', 'KeyX'), 'sheet.brush', 0],
    ['a letter by its physical key', key('и', 'KeyB'), 'sheet.brush', 0],
    ['space by code', key(' ', 'Space'), 'timeline.play', 0],
    ['arrow left', key('ArrowLeft', 'ArrowLeft'), 'timeline.prevFrame', 0],
    [
      'Shift+arrow left is not one frame',
      key('ArrowLeft', 'ArrowLeft', { shiftKey: true }),
      'timeline.prevFrame',
      -1,
    ],
    [
      'Shift+arrow left is five frames',
      key('ArrowLeft', 'ArrowLeft', { shiftKey: true }),
      'timeline.prev5',
      0,
    ],
    ['Ctrl+0 fits', key('0', 'Digit0', { ctrlKey: true }), 'sheet.fit', 0],
    ['unknown id', key('s', 'KeyS', { ctrlKey: true }), 'file.nothing', -1],
  ])('%s', (_name, event, id, index) => {
    expect(shortcutKeyIndex(event, id)).toBe(index);
    expect(matchesShortcut(event, id)).toBe(index >= 0);
  });
});

describe('shortcut display', () => {
  test.each([
    ['Ctrl+Equal', 'Ctrl+='],
    ['Ctrl+Plus', 'Ctrl++'],
    ['Shift+Left', 'Shift+\u2190'],
    ['Ctrl+Slash', 'Ctrl+/'],
    ['Backslash', '\\'],
  ])('%s shows as %s', (combo, shown) => expect(displayKeyCombo(combo)).toBe(shown));

  test.each([
    ['file.saveAs', 'Ctrl+Shift+S'],
    ['edit.redo', 'Ctrl+Shift+Z / Ctrl+Y'],
    ['sheet.sizePreset', '1 \u2013 5'],
    ['sheet.zoomIn', 'Ctrl+='],
    ['no.such', ''],
  ])('label of %s', (id, label) => expect(shortcutLabel(id)).toBe(label));

  test('the table has 45 rows with unique ids', () => {
    expect(shortcutTable).toHaveLength(45);
    expect(new Set(shortcutTable.map((r) => r.id)).size).toBe(45);
  });
});
