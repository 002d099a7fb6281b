// The terms documents by UI language.

import type { LanguageCode } from '../../i18n/languages';
import { termsEn } from './en';
import { termsJa } from './ja';
import { termsKo } from './ko';

/** One terms document per UI language. */
export const termsTexts: Readonly<Record<LanguageCode, string>> = { ja: termsJa, en: termsEn, ko: termsKo };
