// All UI texts, one table per namespace, each holding the same keys in Japanese, English and
// Korean. Code that runs before the translation set-up reads these tables directly.

import { app as enApp } from './locales/en/app';
import { common as enCommon } from './locales/en/common';
import { exportTexts as enExport } from './locales/en/export';
import { hub as enHub } from './locales/en/hub';
import { menu as enMenu } from './locales/en/menu';
import { prefs as enPrefs } from './locales/en/prefs';
import { sheet as enSheet } from './locales/en/sheet';
import { shortcuts as enShortcuts } from './locales/en/shortcuts';
import { app as jaApp } from './locales/ja/app';
import { common as jaCommon } from './locales/ja/common';
import { exportTexts as jaExport } from './locales/ja/export';
import { hub as jaHub } from './locales/ja/hub';
import { menu as jaMenu } from './locales/ja/menu';
import { prefs as jaPrefs } from './locales/ja/prefs';
import { sheet as jaSheet } from './locales/ja/sheet';
import { shortcuts as jaShortcuts } from './locales/ja/shortcuts';
import { app as koApp } from './locales/ko/app';
import { common as koCommon } from './locales/ko/common';
import { exportTexts as koExport } from './locales/ko/export';
import { hub as koHub } from './locales/ko/hub';
import { menu as koMenu } from './locales/ko/menu';
import { prefs as koPrefs } from './locales/ko/prefs';
import { sheet as koSheet } from './locales/ko/sheet';
import { shortcuts as koShortcuts } from './locales/ko/shortcuts';
import type { LanguageCode } from './languages';
import type { TextShape, TextTree } from './textTypes';

/** One namespace in the three languages. */
export interface TextTriple<T extends TextTree> {
  ja: T;
  en: TextShape<T>;
  ko: TextShape<T>;
}

/** Puts the three versions of a namespace together; the types hold English and Korean to the Japanese keys. */
export function textTriple<T extends TextTree>(ja: T, en: TextShape<T>, ko: TextShape<T>): TextTriple<T> {
  return { ja, en, ko };
}

/** Every namespace, in the order the UI's subsystems meet them. */
export const textNamespaces = {
  common: textTriple(jaCommon, enCommon, koCommon),
  menu: textTriple(jaMenu, enMenu, koMenu),
  app: textTriple(jaApp, enApp, koApp),
  sheet: textTriple(jaSheet, enSheet, koSheet),
  export: textTriple(jaExport, enExport, koExport),
  hub: textTriple(jaHub, enHub, koHub),
  prefs: textTriple(jaPrefs, enPrefs, koPrefs),
  shortcuts: textTriple(jaShortcuts, enShortcuts, koShortcuts),
};

/** The name of a namespace, the first part of every key. */
export type NamespaceName = keyof typeof textNamespaces;

/** The namespace names in table order. */
export const namespaceNames = Object.keys(textNamespaces) as NamespaceName[];

/** One language's texts: every namespace's version of that language under the namespace's name. */
export function languageResources(lang: LanguageCode): Record<NamespaceName, TextTree> {
  const resources = {} as Record<NamespaceName, TextTree>;
  for (const name of namespaceNames) resources[name] = textNamespaces[name][lang];
  return resources;
}
