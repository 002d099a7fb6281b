// The Hub's content: the recent projects on the left, the New Project form on the right, and
// a title bar that moves the frameless window. Open, Open Other, double-click, Enter and
// Create run one at a time; every project action is carried out by window "main".

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useT } from '../../i18n/useT';
import { Icon } from '../../style/Icon';
import { appVersion, getCurrentWindow, invoke, isNativeHost, openUrl } from '../../host/host';
import type { RecentEntry } from '../../projects/recentProjects';
import { dirName } from '../../projects/paths';
import {
  formatRecentDate,
  hubAspects,
  hubFrameRates,
  initialHubForm,
  loadHubForm,
  safeFolderName,
  storeHubForm,
  suggestProjectName,
  untitledName,
  type HubForm,
} from '../../projects/hubForm';
import { HubNotices } from './HubNotices';

/** The user guide's page, opened with the system's opener. */
export const userGuideUrl = 'https://tessaplan.example/guide';

/** What the New Project form hands to window "main". */
export interface HubCreateRequest {
  name: string;
  fps: number;
  aspectRatio: string;
  location: string | null;
}

export interface HubPanelProps {
  mode: 'startup' | 'menu';
  recent: readonly RecentEntry[];
  onOpen(file: string): Promise<boolean>;
  onOpenOther(): Promise<boolean>;
  onCreate(request: HubCreateRequest): Promise<boolean>;
  onRemove(file: string): void;
  onCancel(): void;
  onQuit(): void;
  onShowTerms(): void;
}

const pathExists = (path: string) => invoke('path_exists', { path }).then((found) => found === true);

/** The files of the list that are missing; a query that fails counts as missing. */
function useMissing(recent: readonly RecentEntry[]): ReadonlySet<string> {
  const [missing, setMissing] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    if (!isNativeHost()) return;
    let live = true;
    void Promise.all(recent.map((entry) => pathExists(entry.file).catch(() => false))).then((found) => {
      if (live) setMissing(new Set(recent.filter((_, i) => !found[i]).map((entry) => entry.file)));
    });
    return () => {
      live = false;
    };
  }, [recent]);
  return missing;
}

/** The Hub window's content. */
export function HubPanel(props: HubPanelProps) {
  const { mode, recent } = props;
  const t = useT();
  const native = isNativeHost();
  const stored = useRef(initialHubForm(loadHubForm())).current;
  const [selected, setSelected] = useState<string | null>(recent[0]?.file ?? null);
  const [location, setLocation] = useState(stored.dir);
  const [useDefault, setUseDefault] = useState(stored.useDefault);
  const [name, setName] = useState(untitledName);
  const [fps, setFps] = useState(stored.fps);
  const [aspectRatio, setAspectRatio] = useState(stored.aspectRatio);
  const [busy, setBusy] = useState(false);
  const [version, setVersion] = useState('');
  const busyRef = useRef(false);
  const missing = useMissing(recent);
  const nameRef = useRef(name);
  nameRef.current = name;

  useEffect(() => {
    if (!native) return;
    if (location === '')
      invoke('default_projects_dir').then(
        (dir) => typeof dir === 'string' && setLocation((now) => (now === '' ? dir : now)),
        () => undefined,
      );
    appVersion().then(setVersion, () => undefined);
    // Once, at start.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Suggest a free "Untitled" name for the location, while the name is still the untouched one.
  useEffect(() => {
    if (!native || location === '' || nameRef.current !== untitledName) return;
    let live = true;
    void suggestProjectName(location, pathExists).then((free) => {
      if (live && free !== null && free !== untitledName && nameRef.current === untitledName) setName(free);
    });
    return () => {
      live = false;
    };
  }, [location, native]);

  useEffect(() => {
    if (mode !== 'menu') return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') props.onCancel();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [mode, props]);

  const guarded = (work: () => Promise<unknown>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    void work()
      .catch(() => false)
      .finally(() => {
        busyRef.current = false;
        setBusy(false);
      });
  };
  const open = (file: string | null) => {
    if (file === null || missing.has(file)) return;
    guarded(() => props.onOpen(file));
  };
  const nameValid = safeFolderName(name) !== '';
  const canCreate = !busy && nameValid && !(useDefault && location === '');
  const create = () => {
    if (!canCreate) return;
    guarded(async () => {
      const form: HubForm = { dir: location, useDefault, fps, aspectRatio };
      storeHubForm(form);
      return props.onCreate({ name: name.trim(), fps, aspectRatio, location: useDefault ? location : null });
    });
  };
  const browse = () => {
    invoke('pick_folder', { title: t('hub.pickFolder') }).then(
      (chosen) => {
        if (typeof chosen !== 'string' || chosen === '') return;
        setLocation(chosen);
        setUseDefault(true);
      },
      () => undefined,
    );
  };
  const onListKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter') open(selected);
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    const at = recent.findIndex((entry) => entry.file === selected);
    const next = recent[Math.min(recent.length - 1, Math.max(0, at + (event.key === 'ArrowDown' ? 1 : -1)))];
    if (next) setSelected(next.file);
  };

  return (
    <div className="hub tp-tall-controls">
      <header
        className="hub-title"
        onPointerDown={(event) => {
          if (event.button === 0 && event.target === event.currentTarget)
            getCurrentWindow()
              .startDragging()
              .catch(() => undefined);
        }}
      >
        <span className="hub-brand">
          Tessaplan <b>Hub</b> {version !== '' && <small>v{version}</small>}
        </span>
        <span className="hub-links">
          <button
            type="button"
            className="hub-link"
            onClick={() => openUrl(userGuideUrl).catch(() => window.open(userGuideUrl, '_blank'))}
          >
            {t('hub.guide')}
          </button>
          <button type="button" className="hub-link" onClick={props.onShowTerms}>
            {t('hub.terms')}
          </button>
          <button type="button" className="tp-button" onClick={props.onQuit}>
            {t('hub.quit')}
          </button>
        </span>
      </header>
      {native && <HubNotices t={t} />}
      <div className="hub-body">
        <section className="hub-recent">
          <h2>{t('hub.recent')}</h2>
          <ul
            className="hub-list"
            role="listbox"
            tabIndex={0}
            aria-label={t('hub.recent')}
            onKeyDown={onListKey}
          >
            {recent.length === 0 && <li className="hub-empty">{t('hub.recentEmpty')}</li>}
            {recent.map((entry) => {
              const gone = missing.has(entry.file);
              return (
                <li
                  key={entry.file}
                  role="option"
                  aria-selected={entry.file === selected}
                  aria-disabled={gone}
                  className={`hub-entry${entry.file === selected ? ' selected' : ''}${gone ? ' missing' : ''}`}
                  title={entry.file}
                  onClick={() => setSelected(entry.file)}
                  onDoubleClick={() => open(entry.file)}
                >
                  <span className="hub-entry-name">{entry.name}</span>
                  <span className="hub-entry-dir">{gone ? t('hub.missing') : dirName(entry.file)}</span>
                  <span className="hub-entry-date">{formatRecentDate(entry.openedAt)}</span>
                  <button
                    type="button"
                    className="hub-remove"
                    title={t('hub.removeTitle')}
                    aria-label={t('hub.removeAria', { name: entry.name })}
                    onClick={(event) => {
                      event.stopPropagation();
                      props.onRemove(entry.file);
                    }}
                  >
                    <Icon name="close" />
                  </button>
                </li>
              );
            })}
          </ul>
          <div className="hub-row-buttons">
            <button
              type="button"
              className="tp-button"
              disabled={busy}
              onClick={() => guarded(props.onOpenOther)}
            >
              {t('hub.openOther')}
            </button>
            <button
              type="button"
              className="tp-button primary"
              disabled={busy || selected === null || missing.has(selected)}
              onClick={() => open(selected)}
            >
              {t('hub.open')}
            </button>
          </div>
        </section>
        <section className="hub-new">
          <h2>{t('hub.newProject')}</h2>
          <label className="hub-field">
            <span>{t('hub.name')}</span>
            <input
              className="tp-input"
              type="text"
              value={name}
              aria-invalid={!nameValid}
              onChange={(event) => setName(event.target.value)}
              onKeyDown={(event) => event.key === 'Enter' && create()}
            />
          </label>
          <label className="hub-field">
            <span>{t('hub.frameRate')}</span>
            <select
              className="tp-input"
              value={String(fps)}
              onChange={(event) => setFps(Number(event.target.value))}
            >
              {hubFrameRates.map((rate) => (
                <option key={rate} value={String(rate)}>
                  {t('hub.fpsOption', { fps: rate })}
                </option>
              ))}
            </select>
          </label>
          <label className="hub-field">
            <span>{t('hub.aspect')}</span>
            <select
              className="tp-input"
              value={aspectRatio}
              onChange={(event) => setAspectRatio(event.target.value)}
            >
              {hubAspects.map(({ value, labelKey }) => (
                <option key={value} value={value}>
                  {t(labelKey, { ratio: value })}
                </option>
              ))}
            </select>
          </label>
          <div className="hub-location">
            <label className="hub-radio">
              <input
                type="radio"
                name="hub-location"
                checked={useDefault}
                onChange={() => setUseDefault(true)}
              />
              {t('hub.useDefault')}
            </label>
            <div className="hub-location-row">
              <input
                className="tp-input"
                type="text"
                aria-label={t('hub.useDefault')}
                value={location}
                disabled={!useDefault}
                onChange={(event) => setLocation(event.target.value)}
              />
              <button type="button" className="tp-button" onClick={browse}>
                {t('hub.browse')}
              </button>
              <button
                type="button"
                className="tp-button icon"
                title={t('hub.openDefaultDir')}
                aria-label={t('hub.openDefaultDir')}
                disabled={location === ''}
                onClick={() => invoke('reveal_path', { path: location }).catch(() => undefined)}
              >
                <Icon name="folder" />
              </button>
            </div>
            <label className="hub-radio">
              <input
                type="radio"
                name="hub-location"
                checked={!useDefault}
                onChange={() => setUseDefault(false)}
              />
              {t('hub.askLocation')}
            </label>
          </div>
          <div className="hub-row-buttons">
            {mode === 'menu' && (
              <button type="button" className="tp-button" onClick={props.onCancel}>
                {t('common.cancel')}
              </button>
            )}
            <button type="button" className="tp-button primary" disabled={!canCreate} onClick={create}>
              {t('hub.create')}
            </button>
          </div>
        </section>
      </div>
    </div>
  );
}
