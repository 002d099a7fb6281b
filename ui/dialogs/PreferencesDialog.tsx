// The preferences dialog: the UI language (applied the moment it is picked), the autosave
// settings, the After Effects version that receives the hand-off, and the cut-sync script's
// state in every installation with a button that installs it.

import { useEffect, useState } from 'react';
import {
  aeDisplayName,
  aeVersionChoices,
  queryAeScriptStatus,
  requestAeScriptInstall,
} from '../aftereffects/scriptStatus';
import type { AeScriptStatus } from '../host/commands';
import { languageList, setLanguage, type LanguageCode } from '../i18n/language';
import { useCurrentLanguage, useT } from '../i18n/useT';
import type { Preferences } from '../projects/prefs';
import { invoke, isNativeHost } from '../host/host';
import { logError } from '../host/errorLog';
import { DialogFrame } from './DialogFrame';

interface PreferencesDialogProps {
  initial: Preferences;
  onSubmit: (preferences: Preferences) => void;
  onClose: () => void;
}

interface CountRowProps {
  id: string;
  label: string;
  value: number;
  /** The list runs from 1 to this count. */
  last: number;
  /** The default count, marked in the list. */
  standard: number;
  text: (n: number) => string;
  standardText: string;
  disabled: boolean;
  onChange: (n: number) => void;
}

/** A labelled list of the counts 1 to `last`, the default one marked. */
function CountRow({
  id,
  label,
  value,
  last,
  standard,
  text,
  standardText,
  disabled,
  onChange,
}: CountRowProps) {
  return (
    <div className="tp-form-row">
      <label htmlFor={id}>{label}</label>
      <select
        className="tp-input"
        id={id}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(Number(event.target.value))}
      >
        {Array.from({ length: last }, (_, i) => i + 1).map((n) => (
          <option key={n} value={n}>
            {text(n)}
            {n === standard ? standardText : ''}
          </option>
        ))}
      </select>
    </div>
  );
}

// A year read from an installation's folder name below 2000 is no release year (a folder
// named "After Effects 1" says nothing about which version it holds).
const isKnownYear = (year: number) => Number.isInteger(year) && year >= 2000;

/** The installed years, newest first; null until the host has answered. */
function useInstalledYears(): number[] | null {
  const [years, setYears] = useState<number[] | null>(() => (isNativeHost() ? null : []));
  useEffect(() => {
    if (!isNativeHost()) return;
    let live = true;
    invoke('after_effects_versions').then(
      (list) => live && setYears(list.map((install) => install.year).filter(isKnownYear)),
      () => live && setYears([]),
    );
    return () => {
      live = false;
    };
  }, []);
  return years;
}

/** The preferences dialog. */
export function PreferencesDialog({ initial, onSubmit, onClose }: PreferencesDialogProps) {
  const t = useT();
  const language = useCurrentLanguage();
  const [autosave, setAutosave] = useState(initial.autosave);
  const [autosaveMin, setAutosaveMin] = useState(initial.autosaveMin);
  const [autosaveKeep, setAutosaveKeep] = useState(initial.autosaveKeep);
  const [aeYear, setAeYear] = useState(initial.aeYear);
  const installedYears = useInstalledYears();
  const [scripts, setScripts] = useState<AeScriptStatus[]>([]);
  const [installing, setInstalling] = useState(false);
  const [hint, setHint] = useState('');

  useEffect(() => {
    let live = true;
    void queryAeScriptStatus().then((states) => live && setScripts(states));
    return () => {
      live = false;
    };
  }, []);

  const newest = installedYears?.[0];
  const yearEntries = [0, ...aeVersionChoices];
  const install = () => {
    setInstalling(true);
    setHint('');
    requestAeScriptInstall()
      .then(
        (states) => {
          setScripts(states);
          setHint(t('prefs.installedMsg'));
        },
        (error: unknown) => setHint(error instanceof Error ? error.message : String(error)),
      )
      .finally(() => setInstalling(false));
  };
  const stateText = (script: AeScriptStatus) =>
    script.installed ? t('prefs.installed') : script.outdated ? t('prefs.outdated') : t('prefs.notInstalled');

  return (
    <DialogFrame
      title={t('prefs.title')}
      closeHint={t('common.closeEsc')}
      closeLabel={t('common.close')}
      onClose={onClose}
      className="tp-prefs"
    >
      <div className="tp-dialog-body">
        <div className="tp-form-row">
          <label htmlFor="tp-pref-lang">{t('prefs.language')}</label>
          <select
            className="tp-input"
            id="tp-pref-lang"
            value={language}
            onChange={(event) =>
              setLanguage(event.target.value as LanguageCode).catch((error: unknown) =>
                logError('language', error),
              )
            }
          >
            {languageList.map(({ code, label }) => (
              <option key={code} value={code}>
                {label}
              </option>
            ))}
          </select>
        </div>
        <div className="tp-form-row">
          <span className="tp-label">{t('prefs.autosave')}</span>
          <label className="tp-check">
            <input
              type="checkbox"
              checked={autosave}
              onChange={(event) => setAutosave(event.target.checked)}
            />
            {t('prefs.autosaveOn')}
          </label>
        </div>
        <CountRow
          id="tp-pref-interval"
          label={t('prefs.interval')}
          value={autosaveMin}
          last={60}
          standard={15}
          text={(n) => t('prefs.everyMin', { n })}
          standardText={t('prefs.standard')}
          disabled={!autosave}
          onChange={setAutosaveMin}
        />
        <CountRow
          id="tp-pref-keep"
          label={t('prefs.keep')}
          value={autosaveKeep}
          last={30}
          standard={10}
          text={(n) => t('prefs.keepCount', { n })}
          standardText={t('prefs.standard')}
          disabled={!autosave}
          onChange={setAutosaveKeep}
        />
        <div className="tp-form-row">
          <label htmlFor="tp-pref-ae">After Effects</label>
          <select
            className="tp-input"
            id="tp-pref-ae"
            value={aeYear}
            onChange={(event) => setAeYear(Number(event.target.value))}
          >
            {!yearEntries.includes(aeYear) && <option value={aeYear}>After Effects {aeYear}</option>}
            {yearEntries.map((year) => (
              <option key={year} value={year}>
                {year === 0
                  ? newest !== undefined
                    ? t('prefs.aeNewest', { year: newest })
                    : t('prefs.aeNewestPlain')
                  : `After Effects ${year}${installedYears !== null && !installedYears.includes(year) ? t('prefs.aeNotInstalled') : ''}`}
              </option>
            ))}
          </select>
        </div>
        {scripts.length > 0 && (
          <div className="tp-form-row">
            <span className="tp-label">{t('prefs.aeScripts')}</span>
            <div>
              <div className="tp-fps">
                <span>
                  {scripts
                    .map((script) =>
                      t('prefs.aeStatus', { name: aeDisplayName(script.name), state: stateText(script) }),
                    )
                    .join(' / ')}
                </span>
                <button type="button" className="tp-button" disabled={installing} onClick={install}>
                  {scripts.every((script) => script.installed) ? t('prefs.reinstall') : t('prefs.install')}
                </button>
              </div>
              {hint !== '' && <div className="tp-hint">{hint}</div>}
            </div>
          </div>
        )}
      </div>
      <div className="tp-buttons">
        <button type="button" className="tp-button" onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button
          type="button"
          className="tp-button primary"
          onClick={() => onSubmit({ autosave, autosaveMin, autosaveKeep, aeYear })}
        >
          {t('common.ok')}
        </button>
      </div>
    </DialogFrame>
  );
}
