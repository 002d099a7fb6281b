// The translation set-up of this window, built once when the page's code loads: the texts of
// all three languages, the starting language, Japanese as the fallback, values inserted as
// they are.

import i18next from 'i18next';
import { fallbackLanguage, initialLanguage, isLanguage, type LanguageCode } from './languages';
import { languageResources } from './texts';

/** Values for the "{{name}}" placeholders of a text; `count` also selects a plural form. */
export type TextValues = Readonly<Record<string, unknown>>;

/** Looks up the text of a key such as "app.crash.saved" and fills its placeholders. */
export type TextFunction = (key: string, values?: TextValues) => string;

/** This window's translation instance (components reach it through `useT`). */
export const translator = i18next.createInstance();

void translator.init({
  resources: {
    ja: { translation: languageResources('ja') },
    en: { translation: languageResources('en') },
    ko: { translation: languageResources('ko') },
  },
  lng: initialLanguage(),
  fallbackLng: fallbackLanguage,
  // The tables are part of the page, so the set-up is complete before anything renders.
  initAsync: false,
  // Texts go into native message boxes, canvases and React text nodes, never into HTML.
  interpolation: { escapeValue: false },
  returnNull: false,
});
setDocumentLanguage(currentLanguage());

/** The UI text of a key in the current language (Japanese when it has none), placeholders filled. */
export const t: TextFunction = (key, values) =>
  // Values go in as the options themselves: a placeholder named there but without a value then
  // becomes empty, while one not named at all stays as written.
  translator.t(key, values ? { ...values } : undefined) as string;

/** The current UI language; Japanese when the set-up holds anything else. */
export function currentLanguage(): LanguageCode {
  const language = translator.language;
  return isLanguage(language) ? language : fallbackLanguage;
}

/** True once the set-up has been built; code that may run earlier reads the Japanese tables itself. */
export function textsReady(): boolean {
  return translator.isInitialized;
}

/** Keeps the document's language attribute on the UI language (fonts and line breaking follow it). */
export function setDocumentLanguage(lang: LanguageCode): void {
  if (typeof document !== 'undefined') document.documentElement.lang = lang;
}
