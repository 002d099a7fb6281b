// The translation binding for components: texts taken through it make the component draw
// again when the UI language changes.

import { useCallback } from 'react';
import { initReactI18next, useTranslation } from 'react-i18next';
import { fallbackLanguage, isLanguage, type LanguageCode } from './languages';
import { translator, type TextFunction } from './translator';

// The binding reads this window's instance; the set-up is already complete at this point.
initReactI18next.init(translator);

/** The text function for a component; a language change re-renders the component. */
export function useT(): TextFunction {
  const { t } = useTranslation();
  return useCallback<TextFunction>(
    (key, values) => t(key, values ? { ...values } : undefined) as string,
    [t],
  );
}

/** The current UI language for a component (for texts chosen per language, such as the terms). */
export function useCurrentLanguage(): LanguageCode {
  const { i18n } = useTranslation();
  return isLanguage(i18n.language) ? i18n.language : fallbackLanguage;
}
