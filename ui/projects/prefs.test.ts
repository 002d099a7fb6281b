import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import {
  defaultPreferences,
  loadPreferences,
  normalizePreferences,
  preferencesStorageKey,
  savePreferences,
} from './prefs';

let store: Map<string, string>;

beforeEach(() => {
  store = new Map();
  vi.stubGlobal('localStorage', {
    getItem: (key: string) => store.get(key) ?? null,
    setItem: (key: string, value: string) => void store.set(key, value),
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('preferences', () => {
  test.each([
    ['nothing stored', undefined, defaultPreferences],
    ['an interval of 0 rises to 1', { autosaveMin: 0 }, { ...defaultPreferences, autosaveMin: 1 }],
    ['an interval of 90 falls to 60', { autosaveMin: 90 }, { ...defaultPreferences, autosaveMin: 60 }],
    ['a decimal text is read', { autosaveMin: ' 20 ' }, { ...defaultPreferences, autosaveMin: 20 }],
    ['null counts as 0', { autosaveMin: null }, { ...defaultPreferences, autosaveMin: 1 }],
    ['halves round upward', { autosaveKeep: 2.5 }, { ...defaultPreferences, autosaveKeep: 3 }],
    ['a negative year rises to 0', { aeYear: -1 }, defaultPreferences],
    ['the text "false" is no boolean', { autosave: 'false' }, defaultPreferences],
    [
      'a hex text and an object are no numbers',
      { autosaveMin: '0x10', autosaveKeep: {} },
      defaultPreferences,
    ],
    [
      'true counts as 1',
      { autosaveKeep: true, autosave: false },
      { ...defaultPreferences, autosave: false, autosaveKeep: 1 },
    ],
    ['a record that is an array gives the defaults', [false, 3], defaultPreferences],
  ])('%s', (_name, stored, expected) => {
    if (stored !== undefined) store.set(preferencesStorageKey, JSON.stringify(stored));
    expect(loadPreferences()).toEqual(expected);
  });

  test('stored text that is not JSON, and a storage that throws, give the defaults', () => {
    store.set(preferencesStorageKey, '{autosave');
    expect(loadPreferences()).toEqual(defaultPreferences);
    vi.stubGlobal('localStorage', {
      getItem: () => {
        throw new Error('denied');
      },
    });
    expect(loadPreferences()).toEqual(defaultPreferences);
  });

  test('saving stores the normalised record with its keys in order and drops other members', () => {
    savePreferences({ ...normalizePreferences({}), autosaveMin: 61, extra: 1 } as never);
    expect(store.get(preferencesStorageKey)).toBe(
      '{"autosave":true,"autosaveMin":60,"autosaveKeep":10,"aeYear":0}',
    );
  });
});
