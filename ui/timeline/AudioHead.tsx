// The head of a sound lane: the file's name, mute, the gain field and remove.

import { useState, type KeyboardEvent } from 'react';
import { useT } from '../i18n/useT';
import { Icon } from '../style/Icon';
import { useScrubInput } from '../sheet/useScrubInput';
import { clampGainDb, type EngineAudioTrack } from './audioEngine';
import { formatGainDb, parseGainText } from './laneEdits';
import { audioLaneHeight } from './timelineLayout';

/** Properties of `GainInput`. */
export interface GainInputProps {
  value: number;
  onChange(db: number): void;
  label: string;
}

/** A gain in dB: scrubbed by dragging, typed after a click. */
export function GainInput({ value, onChange, label }: GainInputProps) {
  const [text, setText] = useState<string | null>(null);
  const { focused, props } = useScrubInput(value, (v) => onChange(clampGainDb(v)), 0.1);
  const apply = () => {
    if (text === null) return;
    const db = parseGainText(text);
    if (db !== null) onChange(db);
    setText(null);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    // Keys typed here never reach the timeline's shortcuts.
    e.stopPropagation();
    if (e.key === 'Enter') e.currentTarget.blur();
    if (e.key === 'Escape') {
      setText(null);
      e.currentTarget.dataset.cancel = '1';
      e.currentTarget.blur();
    }
  };
  return (
    <input
      className="tl-gain"
      data-role="gain-input"
      aria-label={label}
      title={label}
      value={focused ? (text ?? value.toFixed(2)) : formatGainDb(value)}
      readOnly={!focused}
      {...props}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={onKeyDown}
      onBlur={(e) => {
        if (e.currentTarget.dataset.cancel === '1') delete e.currentTarget.dataset.cancel;
        else apply();
        setText(null);
        props.onBlur(e);
      }}
    />
  );
}

/** Properties of `AudioHead`. */
export interface AudioHeadProps {
  track: EngineAudioTrack;
  onMute(): void;
  onGain(db: number): void;
  onRemove(): void;
}

/** One sound lane's head. */
export function AudioHead({ track, onMute, onGain, onRemove }: AudioHeadProps) {
  const t = useT();
  return (
    <div className="tl-head tl-audio-head" style={{ height: audioLaneHeight }} data-role="audio-head">
      <div className="tl-audio-name" title={track.fileName}>
        {track.fileName}
      </div>
      <div className="tl-audio-controls">
        <button
          type="button"
          className={`tl-mute${track.muted ? ' tl-on' : ''}`}
          data-role="mute"
          aria-pressed={track.muted}
          title={t(track.muted ? 'sheet.tl.unmute' : 'sheet.tl.mute')}
          onClick={onMute}
        >
          M
        </button>
        <GainInput value={track.gainDb} onChange={onGain} label={t('sheet.tl.gainTip')} />
        <button
          type="button"
          className="tl-remove"
          data-role="remove-track"
          aria-label={t('sheet.tl.removeTrack')}
          title={t('sheet.tl.removeTrack')}
          onClick={onRemove}
        >
          <Icon name="close" />
        </button>
      </div>
    </div>
  );
}
