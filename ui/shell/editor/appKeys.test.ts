import { describe, expect, test } from 'vitest';
import { appKeyAction, type KeyContext } from './appKeys';
import { shortcutTable } from '../../editor/shortcuts';
import { setLanguage, t } from '../../i18n/language';
import { appActions } from './editorActions';

const key = (k: string, code: string, mods: { ctrl?: boolean; shift?: boolean; meta?: boolean } = {}) => ({
  key: k,
  code,
  ctrlKey: mods.ctrl ?? false,
  metaKey: mods.meta ?? false,
  shiftKey: mods.shift ?? false,
  altKey: false,
});
const sheet: KeyContext = {
  fromField: false,
  modalOpen: false,
  view: 'sheet',
  hasAction: (id) => appActions.get(id) !== undefined,
};

describe('which action a key press asks for', () => {
  test.each([
    [
      'Ctrl+S in a text field saves from the field',
      key('s', 'KeyS', { ctrl: true }),
      { ...sheet, fromField: true },
      { id: 'file.save', index: 0, fromField: true },
    ],
    [
      'Ctrl+Shift+S in a field saves as',
      key('S', 'KeyS', { ctrl: true, shift: true }),
      { ...sheet, fromField: true },
      { id: 'file.saveAs', index: 0, fromField: true },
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
    [
      'Ctrl+/ shows the shortcuts',
      key('/', 'Slash', { ctrl: true }),
      sheet,
      { id: 'help.shortcuts', index: 0 },
    ],
    ['Meta counts as Ctrl', key('o', 'KeyO', { meta: true }), sheet, { id: 'file.open', index: 0 }],
    ['Ctrl+W closes', key('w', 'KeyW', { ctrl: true }), sheet, { id: 'file.close', index: 0 }],
    ['Ctrl+Q quits', key('q', 'KeyQ', { ctrl: true }), sheet, { id: 'file.quit', index: 0 }],
    [
      'Ctrl+Shift+S saves as',
      key('S', 'KeyS', { ctrl: true, shift: true }),
      sheet,
      { id: 'file.saveAs', index: 0 },
    ],
    [
      'Ctrl+Z undoes in any view',
      key('z', 'KeyZ', { ctrl: true }),
      { ...sheet, view: 'timeline' },
      { id: 'edit.undo', index: 0 },
    ],
    ['Ctrl+Y redoes', key('y', 'KeyY', { ctrl: true }), sheet, { id: 'edit.redo', index: 1 }],
    [
      'Ctrl+Shift+Z redoes',
      key('Z', 'KeyZ', { ctrl: true, shift: true }),
      sheet,
      { id: 'edit.redo', index: 0 },
    ],
    ['Ctrl+0 fits the sheet', key('0', 'Digit0', { ctrl: true }), sheet, { id: 'sheet.fit', index: 0 }],
    [
      'Ctrl+0 outside the sheet does nothing',
      key('0', 'Digit0', { ctrl: true }),
      { ...sheet, view: 'shotlist' },
      null,
    ],
    ['Ctrl+= zooms in', key('=', 'Equal', { ctrl: true }), sheet, { id: 'sheet.zoomIn', index: 0 }],
    ['Ctrl+- zooms out', key('-', 'Minus', { ctrl: true }), sheet, { id: 'sheet.zoomOut', index: 0 }],
    [
      'Shift+2 shows the shot list from the timeline',
      key('@', 'Digit2', { shift: true }),
      { ...sheet, view: 'timeline' },
      { id: 'view.shotlist', index: 0 },
    ],
    ['Space toggles playback on the sheet', key(' ', 'Space'), sheet, { id: 'sheet.play', index: 0 }],
    ['Space is left to the timeline there', key(' ', 'Space'), { ...sheet, view: 'timeline' }, null],
    ['B picks the brush', key('b', 'KeyB'), sheet, { id: 'sheet.brush', index: 0 }],
    ['3 picks the third size preset', key('3', 'Digit3'), sheet, { id: 'sheet.sizePreset', index: 2 }],
    ['] grows the tool', key(']', 'BracketRight'), sheet, { id: 'sheet.sizeUp', index: 0 }],
    ['a tool key outside the sheet does nothing', key('b', 'KeyB'), { ...sheet, view: 'shotlist' }, null],
    ['an unbound key does nothing', key('k', 'KeyK'), sheet, null],
  ] as const)('%s', (_name, event, ctx, expected) => {
    expect(appKeyAction(event, ctx)).toEqual(expected);
  });

  test('tool keys leave the default alone; every other action takes the key', () => {
    expect(appActions.get('sheet.brush')?.keepsDefault).toBe(true);
    expect(appActions.get('sheet.play')?.keepsDefault).toBeUndefined();
    expect(appActions.get('edit.undo')?.keepsDefault).toBeUndefined();
  });
});

describe('the action registry of the editor', () => {
  test('every shortcut of the editor and the sheet has an action, and every action a label', async () => {
    await setLanguage('en', false);
    const missing = shortcutTable
      .filter((row) => row.scope !== 'timeline' && appActions.get(row.id) === undefined)
      .map((row) => row.id);
    expect(missing).toEqual([]);
    expect(appActions.all().filter((action) => t(action.label) === action.label)).toEqual([]);
  });
});
