import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import {
  currentLanguage,
  initialLanguage,
  languageChangedEvent,
  setLanguage,
  syncLanguageAtStart,
  systemLanguage,
  t,
} from './language';
import { installerLanguageStorageKey, languageStorageKey } from './languages';
import { translator } from './translator';

/** A local storage of the web view, optionally refusing every access. */
function fakeStorage(initial: Record<string, string> = {}, broken = false) {
  const data = new Map(Object.entries(initial));
  const guard = () => {
    if (broken) throw new Error('storage is not available');
  };
  return {
    data,
    getItem: (key: string) => (guard(), data.get(key) ?? null),
    setItem: (key: string, value: string) => (guard(), void data.set(key, value)),
  };
}

let storage: ReturnType<typeof fakeStorage>;
let bridge: FakeBridge | undefined;

beforeEach(async () => {
  storage = fakeStorage();
  vi.stubGlobal('localStorage', storage);
  vi.stubGlobal('document', { documentElement: { lang: '' } });
  await translator.changeLanguage('ja');
});

afterEach(() => {
  bridge?.remove();
  bridge = undefined;
  vi.unstubAllGlobals();
});

const hostCalls = () =>
  (bridge?.calls ?? []).filter((call) => !call.command.startsWith('plugin:event|listen'));
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('choosing the starting language', () => {
  test.each([
    ['ko-KR', 'ko'],
    ['KO', 'ko'],
    ['ja-JP', 'ja'],
    ['JA', 'ja'],
    ['en-US', 'en'],
    ['de-DE', 'en'],
    ['zh-Hans', 'en'],
    ['', 'ja'],
    [undefined, 'ja'],
  ])('a web view tagged %j starts in %s', (tag, expected) => {
    vi.stubGlobal('navigator', tag === undefined ? undefined : { language: tag });
    expect(systemLanguage()).toBe(expected);
  });

  test.each([
    [{ [languageStorageKey]: 'ko' }, false, 'ko'],
    [{ [languageStorageKey]: 'EN' }, false, 'en'],
    [{ [languageStorageKey]: 'fr' }, false, 'en'],
    [{}, false, 'en'],
    [{ [languageStorageKey]: 'ja' }, true, 'en'],
  ])('with storage %j (broken: %s) the language is %s on an English system', (stored, broken, expected) => {
    vi.stubGlobal('navigator', { language: 'en-GB' });
    storage = fakeStorage(stored, broken);
    vi.stubGlobal('localStorage', storage);
    expect(initialLanguage()).toBe(expected);
    expect(Object.fromEntries(storage.data)).toEqual(stored);
  });
});

describe('looking up texts', () => {
  test.each([
    ['en', 'sheet.strip.info', { count: 1, rows: 5 }, '1 cut / 5 rows'],
    ['en', 'sheet.strip.info', { count: 2, rows: 10 }, '2 cuts / 10 rows'],
    ['en', 'sheet.strip.info', { count: 0, rows: 5 }, '0 cuts / 5 rows'],
    ['ja', 'sheet.strip.info', { count: 1, rows: 5 }, '1 カット / 5 行'],
    ['ko', 'sheet.shot.total', { count: 1, dur: '0:03', frames: 72 }, '컷 1개   합계 0:03 (72프레임)'],
    ['en', 'app.saveFailed', undefined, "Couldn't save:\n{{error}}"],
    ['en', 'app.saveFailed', { error: '' }, "Couldn't save:\n"],
    ['en', 'app.saveFailed', { error: undefined }, "Couldn't save:\n"],
    ['en', 'app.saveFailed', { error: '<b>&{{path}}' }, "Couldn't save:\n<b>&{{path}}"],
    ['en', 'app.jobFailed', { label: 'PDF export' }, 'PDF export failed:\n{{error}}'],
    ['ko', 'no.such.key', undefined, 'no.such.key'],
  ])('%s: %s with %j', async (lang, key, values, expected) => {
    await translator.changeLanguage(lang);
    expect(t(key, values)).toBe(expected);
  });

  test('a text that only Japanese has is shown in Japanese in every language', async () => {
    translator.addResource('ja', 'translation', 'app.onlyInJapanese', '日本語だけ {{n}}');
    for (const lang of ['ja', 'en', 'ko']) {
      await translator.changeLanguage(lang);
      expect(t('app.onlyInJapanese', { n: 3 })).toBe('日本語だけ 3');
    }
  });
});

describe('setLanguage', () => {
  test('inside the host it stores the choice, redraws, tells the other windows, then the host', async () => {
    bridge = installFakeBridge();
    await setLanguage('ko');
    expect(currentLanguage()).toBe('ko');
    expect(t('common.cancel')).toBe('취소');
    expect(storage.data.get(languageStorageKey)).toBe('ko');
    expect(document.documentElement.lang).toBe('ko');
    expect(hostCalls().map((call) => [call.command, call.args])).toEqual([
      ['plugin:event|emit', { event: languageChangedEvent, payload: 'ko' }],
      ['set_ui_language', { lang: 'ko' }],
    ]);
  });

  test('without broadcast only the host hears of it; host failures and a refusing storage do not stop the change', async () => {
    bridge = installFakeBridge(() => {
      throw 'host is busy';
    });
    storage = fakeStorage({}, true);
    vi.stubGlobal('localStorage', storage);
    await setLanguage('en', false);
    expect(currentLanguage()).toBe('en');
    expect(hostCalls().map((call) => call.command)).toEqual(['set_ui_language']);
  });

  test('in a plain browser it switches without any host call', async () => {
    await setLanguage('en');
    expect(currentLanguage()).toBe('en');
    expect(storage.data.get(languageStorageKey)).toBe('en');
  });
});

describe('syncLanguageAtStart', () => {
  test.each([
    ['a new installer language is adopted once', 'en', undefined, 'en', 'en', 'en'],
    ['the same installer language again leaves the user choice', 'en', 'en', 'ko', 'ko', 'en'],
    ['an installer language with a blank is ignored', 'en ', undefined, 'ko', 'ko', undefined],
    ['an upper-case installer language is ignored', 'KO', undefined, 'ja', 'ja', undefined],
    ['no installer language reports the current one', null, undefined, 'ko', 'ko', undefined],
    [
      'a failing installer query reports the current one',
      new Error('no registry'),
      undefined,
      'en',
      'en',
      undefined,
    ],
  ])('%s', async (_, installer, storedInstaller, startLanguage, expected, installerAfter) => {
    if (storedInstaller) storage.data.set(installerLanguageStorageKey, storedInstaller);
    await translator.changeLanguage(startLanguage);
    bridge = installFakeBridge((call) => {
      if (call.command !== 'installer_language') return null;
      if (installer instanceof Error) throw installer.message;
      return installer;
    });
    await syncLanguageAtStart();
    expect(currentLanguage()).toBe(expected);
    expect(storage.data.get(installerLanguageStorageKey)).toBe(installerAfter);
    expect(hostCalls().map((call) => [call.command, call.args])).toEqual([
      ['installer_language', {}],
      ['set_ui_language', { lang: expected }],
    ]);
  });

  test('follows changes from other windows without sending them on', async () => {
    bridge = installFakeBridge(() => null);
    await syncLanguageAtStart();
    expect(bridge.listenerCount(languageChangedEvent)).toBe(1);
    bridge.calls.length = 0;

    bridge.deliver(languageChangedEvent, 'ko');
    await settle();
    expect(currentLanguage()).toBe('ko');
    expect(storage.data.get(languageStorageKey)).toBe('ko');
    expect(hostCalls().map((call) => [call.command, call.args])).toEqual([
      ['set_ui_language', { lang: 'ko' }],
    ]);

    bridge.calls.length = 0;
    bridge.deliver(languageChangedEvent, 'ko');
    bridge.deliver(languageChangedEvent, 'fr');
    bridge.deliver(languageChangedEvent, { lang: 'en' });
    await settle();
    expect(currentLanguage()).toBe('ko');
    expect(hostCalls()).toEqual([]);
  });

  test('does nothing in a plain browser', async () => {
    await syncLanguageAtStart();
    expect(currentLanguage()).toBe('ja');
  });
});
