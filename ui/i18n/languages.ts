// The three UI languages, how the system's language maps onto them, and the stored choices
// that all windows of the program share through the web view's local storage.

/** A UI language: Japanese, English or Korean. */
export type LanguageCode = 'ja' | 'en' | 'ko';

/** The language every missing text falls back to, and the one used before anything is known. */
export const fallbackLanguage: LanguageCode = 'ja';

/** The choices offered in the preferences, each labelled in its own language. */
export const languageList: ReadonlyArray<{ code: LanguageCode; label: string }> = [
  { code: 'ja', label: '日本語' },
  { code: 'en', label: 'English' },
  { code: 'ko', label: '한국어' },
];

/** Storage key of the language the user chose last. */
export const languageStorageKey = 'tessaplan.lang.v1';

/** Storage key of the installer's language that was adopted last. */
export const installerLanguageStorageKey = 'tessaplan.lang.installer.v1';

/** True exactly for "ja", "en" and "ko". */
export function isLanguage(value: unknown): value is LanguageCode {
  return value === 'ja' || value === 'en' || value === 'ko';
}

/** The stored text under the key, or null when absent or when storage cannot be read. */
export function readStored(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores a text; a storage that refuses it only shortens the choice's life to this window's. */
export function writeStored(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // the language still applies for as long as this window lives
  }
}

/** The web view's language as a UI language: Korean or Japanese when it says so, else English; no tag at all means Japanese. */
export function systemLanguage(): LanguageCode {
  const tag = (globalThis.navigator?.language || fallbackLanguage).toLowerCase();
  if (tag.startsWith('ko')) return 'ko';
  if (tag.startsWith('ja')) return 'ja';
  return 'en';
}

/** The stored choice when it is a language, else the system's language; a bad stored value is left as it is. */
export function initialLanguage(): LanguageCode {
  const stored = readStored(languageStorageKey);
  return isLanguage(stored) ? stored : systemLanguage();
}
