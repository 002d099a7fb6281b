// The project settings dialog, for a new project (outside the host) or for the open one. It
// holds only its working values; invalid input never leaves it, since submitting does nothing
// until the name is not blank and the frame rate is one the project accepts.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useT } from '../i18n/useT';
import { DialogFrame } from './DialogFrame';
import {
  aspectChoices,
  canSubmitSettings,
  frameRateChoices,
  frameRateTextValid,
  readFrameRate,
  type ProjectSettings,
} from './projectSettings';

interface ProjectSettingsDialogProps {
  mode: 'new' | 'edit';
  initial: ProjectSettings;
  onSubmit: (settings: ProjectSettings) => void;
  onClose: () => void;
}

const customEntry = 'custom';

/** The project settings dialog. */
export function ProjectSettingsDialog({ mode, initial, onSubmit, onClose }: ProjectSettingsDialogProps) {
  const t = useT();
  const [name, setName] = useState(initial.name);
  const [fpsText, setFpsText] = useState(String(initial.fps));
  const [custom, setCustom] = useState(!frameRateChoices.includes(initial.fps));
  const [aspect, setAspect] = useState(initial.aspectRatio);
  const [creator, setCreator] = useState(initial.creatorName);
  const [machine, setMachine] = useState(initial.machineName);
  const nameField = useRef<HTMLInputElement>(null);
  const customField = useRef<HTMLInputElement>(null);

  useEffect(() => nameField.current?.focus(), []);
  const wasCustom = useRef(custom);
  useEffect(() => {
    if (custom && !wasCustom.current) customField.current?.focus();
    wasCustom.current = custom;
  }, [custom]);

  const fps = readFrameRate(fpsText);
  const fpsValid = frameRateTextValid(fpsText);
  const ready = canSubmitSettings(name, fpsText);
  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!ready) return;
    onSubmit({
      name: name.trim(),
      fps,
      aspectRatio: aspect,
      creatorName: creator.trim(),
      machineName: machine.trim(),
    });
  };

  return (
    <DialogFrame
      title={mode === 'new' ? t('prefs.project.titleNew') : t('prefs.project.titleEdit')}
      closeHint={t('common.closeEsc')}
      closeLabel={t('common.close')}
      onClose={onClose}
      className="tp-settings"
    >
      <form className="tp-dialog-body" onSubmit={submit}>
        <div className="tp-form-row">
          <label htmlFor="tp-set-name">{t('prefs.project.name')}</label>
          <input
            className="tp-input"
            id="tp-set-name"
            ref={nameField}
            type="text"
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </div>
        <div className="tp-form-row">
          <label htmlFor="tp-set-fps">{t('prefs.project.frameRate')}</label>
          <div className="tp-fps">
            <select
              className="tp-input"
              id="tp-set-fps"
              value={custom ? customEntry : String(fps)}
              onChange={(event) => {
                if (event.target.value === customEntry) {
                  setCustom(true);
                } else {
                  setCustom(false);
                  setFpsText(event.target.value);
                }
              }}
            >
              {frameRateChoices.map((rate) => (
                <option key={rate} value={String(rate)}>
                  {t('hub.fpsOption', { fps: rate })}
                </option>
              ))}
              <option value={customEntry}>{t('export.enterValue')}</option>
            </select>
            {custom && (
              <>
                <input
                  ref={customField}
                  type="text"
                  inputMode="decimal"
                  className="tp-input tp-fps-custom"
                  aria-label={t('prefs.project.frameRate')}
                  aria-invalid={!fpsValid}
                  value={fpsText}
                  onChange={(e) => setFpsText(e.target.value)}
                />
                <span>fps</span>
              </>
            )}
          </div>
        </div>
        {mode === 'edit' && fpsValid && fps !== initial.fps && (
          <p className="tp-note">{t('prefs.project.fpsChange')}</p>
        )}
        <div className="tp-form-row">
          <span className="tp-label">{t('prefs.project.aspect')}</span>
          <div className="tp-segments">
            {aspectChoices.map((choice) => (
              <button
                key={choice}
                type="button"
                className={`tp-button${choice === aspect ? ' active' : ''}`}
                aria-pressed={choice === aspect}
                disabled={mode === 'edit'}
                onClick={() => setAspect(choice)}
              >
                {choice}
              </button>
            ))}
          </div>
        </div>
        {mode === 'edit' && <p className="tp-note">{t('prefs.project.aspectLocked')}</p>}
        <div className="tp-form-row">
          <label htmlFor="tp-set-creator">{t('prefs.project.creator')}</label>
          <input
            className="tp-input"
            id="tp-set-creator"
            type="text"
            value={creator}
            onChange={(e) => setCreator(e.target.value)}
          />
        </div>
        <div className="tp-form-row">
          <label htmlFor="tp-set-machine">{t('prefs.project.machine')}</label>
          <input
            className="tp-input"
            id="tp-set-machine"
            type="text"
            value={machine}
            onChange={(e) => setMachine(e.target.value)}
          />
        </div>
        <div className="tp-buttons tp-buttons-inline">
          <button type="submit" className="tp-button primary" disabled={!ready}>
            {mode === 'new' ? t('prefs.project.create') : t('common.ok')}
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}
