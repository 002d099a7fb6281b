// The animatic export dialog: format, range, destination, name, width, frame rate, bit rate,
// HUD and sound. It remembers the last choices, shows the output path, and hands valid
// settings to the caller, which closes it once the export is under way.

import { useEffect, useMemo, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { useT } from '../i18n/useT';
import { invoke, isNativeHost } from '../host/host';
import type { InOut } from '../model/timelineRecords';
import { evenFrameSize, type PixelSize } from './animaticTiming';
import {
  animaticOutputPath,
  bitratePresets,
  fpsPresets,
  hasInOut,
  initialAnimaticForm,
  loadAnimaticSettings,
  rangeTimecode,
  storeAnimaticSettings,
  storedFromForm,
  validateAnimaticForm,
  widthPresets,
  type AnimaticForm,
  type AnimaticSettings,
} from './animaticSettings';
import { defaultBitrateMbps } from './mp4Plan';
import './animaticDialog.css';

export interface AnimaticExportDialogProps {
  projectName: string;
  /** The "Exports" folder beside the project file; null for a project never saved. */
  defaultDir: string | null;
  /** The natural cut picture size. */
  baseSize: PixelSize;
  projectFps: number;
  /** Tracks of the audio engine that are not muted. */
  audioTrackCount: number;
  inOut: InOut | null | undefined;
  onStart(settings: AnimaticSettings): void;
  onClose(): void;
}

// The framework's number of the user's Videos folder.
const videoDirectory = 10;

/** The user's Videos folder as the host reports it, or null. */
async function userVideosDir(): Promise<string | null> {
  try {
    const dir = await invoke('plugin:path|resolve_directory', { directory: videoDirectory });
    return typeof dir === 'string' && dir !== '' ? dir : null;
  } catch {
    // No Videos folder known: the field stays empty and the user picks one.
    return null;
  }
}

const custom = 'custom';

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="animatic-row">
      <span className="animatic-label">{label}</span>
      <div className="animatic-control">{children}</div>
    </div>
  );
}

/** The dialog; it reads the stored choices once, when it opens. */
export function AnimaticExportDialog(props: AnimaticExportDialogProps) {
  const { baseSize, projectFps, audioTrackCount, inOut, onStart, onClose } = props;
  const t = useT();
  const context = useMemo(
    () => ({ projectName: props.projectName, baseSize, projectFps, audioTrackCount, inOut }),
    [props.projectName, baseSize, projectFps, audioTrackCount, inOut],
  );
  const [form, setForm] = useState<AnimaticForm>(() => {
    const stored = loadAnimaticSettings();
    return initialAnimaticForm(stored, context, props.defaultDir ?? stored.dir ?? '');
  });
  const typedDir = useRef(false);
  const v = validateAnimaticForm(form, context);
  const update = (patch: Partial<AnimaticForm>) => setForm((f) => ({ ...f, ...patch }));

  useEffect(() => {
    if (form.dir !== '' || !isNativeHost()) return;
    let live = true;
    void userVideosDir().then((dir) => {
      if (live && dir !== null && !typedDir.current) setForm((f) => (f.dir === '' ? { ...f, dir } : f));
    });
    return () => {
      live = false;
    };
    // Asked once, when the dialog opens without a destination.
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!v.settings) return;
    storeAnimaticSettings(storedFromForm(form, v));
    onStart(v.settings);
  };

  const mp4 = form.format === 'mp4';
  const sizeText = (width: number) => {
    const size = evenFrameSize(baseSize, width);
    return `${size.w} × ${size.h}`;
  };
  const inOutChoice = hasInOut(inOut)
    ? t('export.rangeInOut', {
        from: rangeTimecode(inOut.inSec ?? 0, projectFps),
        to: inOut.outSec === undefined ? t('export.rangeEnd') : rangeTimecode(inOut.outSec, projectFps),
      })
    : t('export.rangeInOutNone');
  const outputPath = v.settings ? animaticOutputPath(v.settings) : null;

  const chooseWidth = (value: string) => {
    if (value !== custom) return update({ widthText: value, widthCustom: false });
    update({ widthCustom: true, widthText: String(v.widthValid && v.size ? v.size.w : baseSize.w) });
  };
  const chooseFps = (value: string) => {
    if (value !== custom) return update({ fpsText: value, fpsCustom: false });
    update({ fpsCustom: true, fpsText: String(v.fpsValid ? v.fps : projectFps) });
  };
  const chooseBitrate = (value: string) => {
    if (value !== custom) return update({ bitrateText: value, bitrateCustom: false });
    update({ bitrateCustom: true });
  };
  const browse = async () => {
    try {
      const dir = await invoke('pick_export_dir');
      if (typeof dir === 'string' && dir !== '') {
        typedDir.current = true;
        update({ dir });
      }
    } catch {
      // The chooser failed: the field keeps what it had.
    }
  };

  return (
    <div
      className="animatic-backdrop tp-modal-layer"
      role="dialog"
      aria-modal="true"
      aria-label={t('export.dlgTitle')}
    >
      <form className="animatic-window tp-modal tp-compact-controls" onSubmit={submit} noValidate>
        <div className="animatic-title">
          <span>{t('export.dlgTitle')}</span>
          <button
            type="button"
            className="animatic-x"
            title={t('export.closeEsc')}
            aria-label={t('export.closeEsc')}
            onClick={onClose}
          >
            ×
          </button>
        </div>
        <div className="animatic-body">
          <Row label={t('export.format')}>
            <select
              className="tp-input"
              aria-label={t('export.format')}
              value={form.format}
              onChange={(e) => update({ format: e.target.value as AnimaticForm['format'] })}
            >
              <option value="mp4">{t('export.formatMp4')}</option>
              <option value="png">{t('export.formatPng')}</option>
            </select>
          </Row>
          <Row label={t('export.range')}>
            <select
              className="tp-input"
              aria-label={t('export.range')}
              value={form.range}
              onChange={(e) => update({ range: e.target.value as AnimaticForm['range'] })}
            >
              <option value="all">{t('export.rangeAll')}</option>
              <option value="inOut" disabled={!hasInOut(inOut)}>
                {inOutChoice}
              </option>
            </select>
          </Row>
          <Row label={t('export.dest')}>
            <input
              type="text"
              className={v.dirValid ? 'tp-input animatic-wide' : 'tp-input animatic-wide invalid'}
              aria-label={t('export.dest')}
              placeholder={t('export.destPlaceholder')}
              value={form.dir}
              onChange={(e) => {
                typedDir.current = true;
                update({ dir: e.target.value });
              }}
            />
            {isNativeHost() && (
              <button type="button" className="tp-button" onClick={() => void browse()}>
                {t('export.browse')}
              </button>
            )}
          </Row>
          <Row label={mp4 ? t('export.fileName') : t('export.folderName')}>
            <input
              type="text"
              className={v.nameValid ? 'tp-input animatic-wide' : 'tp-input animatic-wide invalid'}
              aria-label={mp4 ? t('export.fileName') : t('export.folderName')}
              value={form.name}
              onChange={(e) => update({ name: e.target.value })}
            />
            {mp4 && <span className="animatic-unit">.mp4</span>}
          </Row>
          <Row label={t('export.resolution')}>
            <select
              className="tp-input"
              aria-label={t('export.resolution')}
              value={form.widthCustom ? custom : form.widthText}
              onChange={(e) => chooseWidth(e.target.value)}
            >
              <option value="0">{t('export.resOriginal', { size: sizeText(baseSize.w) })}</option>
              {widthPresets.map((w) => (
                <option key={w} value={String(w)}>
                  {sizeText(w)}
                </option>
              ))}
              <option value={custom}>{t('export.resCustom')}</option>
            </select>
            {form.widthCustom && (
              <div className="animatic-custom">
                <span>
                  <input
                    type="text"
                    inputMode="numeric"
                    className={v.widthValid ? 'tp-input animatic-number' : 'tp-input animatic-number invalid'}
                    aria-label={t('export.widthAria')}
                    value={form.widthText}
                    onChange={(e) => update({ widthText: e.target.value })}
                  />
                  <span className="animatic-unit">{t('export.widthUnit')}</span>
                </span>
                <span className={v.widthValid ? 'animatic-note' : 'animatic-note invalid'}>
                  {v.widthValid && v.size ? `${v.size.w} × ${v.size.h}` : t('export.widthRange')}
                </span>
              </div>
            )}
          </Row>
          {mp4 && (
            <Row label={t('export.frameRate')}>
              <select
                className="tp-input"
                aria-label={t('export.frameRate')}
                value={form.fpsCustom ? custom : form.fpsText}
                onChange={(e) => chooseFps(e.target.value)}
              >
                <option value="0">{t('export.fpsProject', { fps: projectFps })}</option>
                {fpsPresets.map((fps) => (
                  <option key={fps} value={String(fps)}>
                    {`${fps} fps`}
                  </option>
                ))}
                <option value={custom}>{t('export.enterValue')}</option>
              </select>
              {form.fpsCustom && (
                <span>
                  <input
                    type="text"
                    inputMode="decimal"
                    className={v.fpsValid ? 'tp-input animatic-number' : 'tp-input animatic-number invalid'}
                    aria-label={t('export.frameRate')}
                    value={form.fpsText}
                    onChange={(e) => update({ fpsText: e.target.value })}
                  />
                  <span className="animatic-unit">fps</span>
                </span>
              )}
            </Row>
          )}
          {mp4 && (
            <Row label={t('export.bitrate')}>
              <select
                className="tp-input"
                aria-label={t('export.bitrate')}
                value={form.bitrateCustom ? custom : form.bitrateText}
                onChange={(e) => chooseBitrate(e.target.value)}
              >
                {bitratePresets.map((mbps) => (
                  <option key={mbps} value={String(mbps)}>
                    {t(mbps === defaultBitrateMbps ? 'export.bitrateOptDefault' : 'export.bitrateOpt', {
                      mbps,
                    })}
                  </option>
                ))}
                <option value={custom}>{t('export.enterValue')}</option>
              </select>
              {form.bitrateCustom && (
                <span>
                  <input
                    type="text"
                    inputMode="decimal"
                    className={
                      v.bitrateValid ? 'tp-input animatic-number' : 'tp-input animatic-number invalid'
                    }
                    aria-label={t('export.bitrateAria')}
                    value={form.bitrateText}
                    onChange={(e) => update({ bitrateText: e.target.value })}
                  />
                  <span className="animatic-unit">Mbps</span>
                </span>
              )}
            </Row>
          )}
          <Row label={t('export.options')}>
            <label className="animatic-check">
              <input type="checkbox" checked={form.hud} onChange={(e) => update({ hud: e.target.checked })} />
              {t('export.hud')}
            </label>
            {mp4 && (
              <label className="animatic-check">
                <input
                  type="checkbox"
                  checked={audioTrackCount > 0 && form.audio}
                  disabled={audioTrackCount === 0}
                  onChange={(e) => update({ audio: e.target.checked })}
                />
                {audioTrackCount > 0 ? t('export.audioMix', { n: audioTrackCount }) : t('export.audioNone')}
              </label>
            )}
          </Row>
          <div className="animatic-output" title={outputPath ?? undefined} data-testid="animatic-output">
            <bdi dir="ltr">{outputPath ?? t('export.outEmpty')}</bdi>
          </div>
        </div>
        <div className="animatic-foot">
          <button type="button" className="tp-button" onClick={onClose}>
            {t('export.cancel')}
          </button>
          <button type="submit" className="tp-button primary" disabled={!v.settings}>
            {t('export.start')}
          </button>
        </div>
      </form>
    </div>
  );
}
