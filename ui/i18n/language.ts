// The UI language of this window: the text function, switching the language, and keeping the
// language in step with the other windows and the host.

import { emit, invoke, isNativeHost, listen } from '../host/host';
import {
  installerLanguageStorageKey,
  isLanguage,
  languageStorageKey,
  readStored,
  writeStored,
  type LanguageCode,
} from './languages';
import { currentLanguage, setDocumentLanguage, translator } from './translator';

export { initialLanguage, isLanguage, languageList, systemLanguage, type LanguageCode } from './languages';
export { currentLanguage, t, textsReady, type TextFunction, type TextValues } from './translator';

/** The event that carries a language change to every window; its payload is the language code. */
export const languageChangedEvent = 'lang:changed';

/**
 * Switches the UI language: stores the choice, redraws every text of this window and, inside
 * the host, tells the other windows (unless `broadcast` is false) and the host itself. Failures
 * of the event and of the host call are ignored; the language changes all the same.
 */
export async function setLanguage(lang: LanguageCode, broadcast = true): Promise<void> {
  writeStored(languageStorageKey, lang);
  if (lang !== translator.language) await translator.changeLanguage(lang);
  setDocumentLanguage(lang);
  if (!isNativeHost()) return;
  if (broadcast) await emit(languageChangedEvent, lang).catch(() => undefined);
  await invoke('set_ui_language', { lang }).catch(() => undefined);
}

/**
 * Run once by every window's bootstrap, not awaited: follows language changes made in other
 * windows, adopts the installer's language once each time the installer records a new one,
 * and otherwise reports the current language to the host. Outside the host it does nothing.
 */
export async function syncLanguageAtStart(): Promise<void> {
  if (!isNativeHost()) return;
  try {
    await listen<unknown>(languageChangedEvent, ({ payload }) => {
      if (isLanguage(payload) && payload !== currentLanguage()) void setLanguage(payload, false);
    });
  } catch {
    // this window then keeps its own language until it is reloaded
  }
  const installer = await invoke('installer_language').catch(() => null);
  if (isLanguage(installer) && installer !== readStored(installerLanguageStorageKey)) {
    writeStored(installerLanguageStorageKey, installer);
    await setLanguage(installer, false);
    return;
  }
  await invoke('set_ui_language', { lang: currentLanguage() }).catch(() => undefined);
}
