// The mixer at the right of the timeline: a stereo peak meter of the master output and one
// gain fader per track. The meter animates only while something moves.

import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { useT } from '../i18n/useT';
import type { EngineAudioTrack } from './audioEngine';
import {
  faderKey,
  faderScaleMarks,
  faderValueAt,
  formatFaderDb,
  meterFloorDb,
  meterFraction,
  meterScaleMarks,
  meterStep,
  restingChannel,
  scaleMarkText,
  segmentColor,
  type MeterChannel,
} from './meter';

type Levels = () => [number, number];

/** Properties of `LevelMeter`. */
export interface LevelMeterProps {
  readLevels: Levels;
  playing: boolean;
}

// Draws both bars of the meter at its displayed size (read by an observer: reading it here
// would force a layout of the whole view in every frame).
function drawMeter(canvas: HTMLCanvasElement, W: number, H: number, channels: readonly MeterChannel[]): void {
  const ratio = Math.round(window.devicePixelRatio || 1) || 1;
  if (canvas.width !== W * ratio || canvas.height !== H * ratio) {
    canvas.width = W * ratio;
    canvas.height = H * ratio;
  }
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, W, H);
  const barW = (W - 4) / 2;
  channels.forEach((ch, i) => {
    const x = i * (barW + 4);
    ctx.globalAlpha = 1;
    ctx.fillStyle = '#141414';
    ctx.fillRect(x, 0, barW, H);
    const levelY = H * (1 - meterFraction(ch.shown));
    for (let y = H - 3; y > -3; y -= 4) {
      const top = Math.max(0, y);
      ctx.globalAlpha = y + 3 > levelY ? 1 : 0.1;
      ctx.fillStyle = segmentColor(meterFloorDb + (1 - y / H) * -meterFloorDb);
      ctx.fillRect(x + 1, top, barW - 2, y + 3 - top);
    }
    ctx.globalAlpha = 1;
    if (ch.hold > meterFloorDb) {
      const hy = Math.min(H - 2, Math.max(0, Math.round(H * (1 - meterFraction(ch.hold)))));
      ctx.fillStyle = ch.hold > -3 ? '#fe4000' : '#f2f2f2';
      ctx.fillRect(x + 1, hy, barW - 2, 2);
    }
  });
}

/** The master output's stereo peak meter with peak hold. */
export function LevelMeter({ readLevels, playing }: LevelMeterProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const channels = useRef<MeterChannel[]>([restingChannel(), restingChannel()]);
  const size = useRef({ w: 0, h: 0 });

  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    const observer = new ResizeObserver(() => {
      size.current = { w: el.clientWidth, h: el.clientHeight };
      drawMeter(el, size.current.w, size.current.h, channels.current);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    let frame = 0;
    let previous: number | null = null;
    const step = (now: number) => {
      const dt = previous === null ? 0 : (now - previous) / 1000;
      previous = now;
      const levels = readLevels();
      let active = playing;
      channels.current = channels.current.map((ch, i) => {
        const { next, active: moving } = meterStep(ch, levels[i], now, dt);
        active ||= moving;
        return next;
      });
      if (canvas.current) drawMeter(canvas.current, size.current.w, size.current.h, channels.current);
      if (active) frame = requestAnimationFrame(step);
      else previous = null;
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [readLevels, playing]);

  return <canvas ref={canvas} className="tl-meter" data-role="level-meter" />;
}

/** Properties of `TrackFader`. */
export interface TrackFaderProps {
  track: Pick<EngineAudioTrack, 'id' | 'fileName' | 'gainDb' | 'muted'>;
  index: number;
  onGain(db: number): void;
  disabled?: boolean;
  /** The accessible name of a disabled placeholder. */
  label?: string;
}

/** One vertical gain fader. */
export function TrackFader({ track, index, onGain, disabled = false, label }: TrackFaderProps) {
  const t = useT();
  const rail = useRef<HTMLDivElement>(null);
  const name = label ?? t('sheet.tl.meterFader', { n: index + 1, name: track.fileName });
  const at = (e: PointerEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    onGain(faderValueAt(e.clientY, box.top, box.height));
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (disabled) return;
    const next = faderKey(e.key, e.shiftKey, track.gainDb);
    if (next === null) return;
    e.preventDefault();
    e.stopPropagation();
    onGain(next);
  };
  return (
    <div className={`tl-fader${disabled ? ' tl-fader-off' : ''}${track.muted ? ' tl-fader-muted' : ''}`}>
      <div
        ref={rail}
        className="tl-fader-rail"
        role="slider"
        aria-label={name}
        aria-valuemin={-24}
        aria-valuemax={24}
        aria-valuenow={track.gainDb}
        aria-valuetext={`${formatFaderDb(track.gainDb)} dB`}
        aria-disabled={disabled || undefined}
        title={disabled ? name : `${name}\n${t('sheet.tl.meterFaderTip')}`}
        tabIndex={disabled ? -1 : 0}
        onPointerDown={(e) => {
          if (disabled || e.button !== 0) return;
          e.currentTarget.setPointerCapture?.(e.pointerId);
          e.currentTarget.focus();
          at(e);
        }}
        onPointerMove={(e) => {
          if (!disabled && e.currentTarget.hasPointerCapture?.(e.pointerId)) at(e);
        }}
        onDoubleClick={() => !disabled && onGain(0)}
        onKeyDown={onKeyDown}
      >
        <div className="tl-fader-line" />
        <div className="tl-fader-zero" />
        <div
          className="tl-fader-knob"
          style={{ bottom: `calc(${((track.gainDb + 24) / 48) * 100}% - 7px)` }}
        />
      </div>
      <div className="tl-fader-value">{formatFaderDb(track.gainDb)}</div>
      <div className="tl-fader-index">{index + 1}</div>
    </div>
  );
}

/** Properties of `AudioMixer`. */
export interface AudioMixerProps {
  tracks: readonly EngineAudioTrack[];
  playing: boolean;
  readLevels: Levels;
  onGain(trackId: string, db: number): void;
}

/** The mixer panel. */
export function AudioMixer({ tracks, playing, readLevels, onGain }: AudioMixerProps) {
  const t = useT();
  return (
    <section className="tl-mixer" aria-label={t('sheet.tl.meter')}>
      <div className="tl-mixer-title">{t('sheet.tl.meter')}</div>
      <div className="tl-mixer-body">
        <div className="tl-meter-col">
          <LevelMeter readLevels={readLevels} playing={playing} />
          <div className="tl-meter-scale">
            {meterScaleMarks.map((db) => (
              <span key={db} style={{ top: `${(1 - meterFraction(db)) * 100}%` }}>
                {scaleMarkText(db)}
              </span>
            ))}
            <span className="tl-meter-unit">dB</span>
          </div>
        </div>
        <div className="tl-fader-col">
          {tracks.length === 0 ? (
            <TrackFader
              track={{ id: '', fileName: '', gainDb: 0, muted: false }}
              index={0}
              onGain={() => undefined}
              disabled
              label={t('sheet.tl.meterNoAudio')}
            />
          ) : (
            tracks.map((track, i) => (
              <TrackFader key={track.id} track={track} index={i} onGain={(db) => onGain(track.id, db)} />
            ))
          )}
          <div className="tl-fader-scale">
            {faderScaleMarks.map((db) => (
              <span key={db} style={{ top: `${((24 - db) / 48) * 100}%` }}>
                {scaleMarkText(db, true)}
              </span>
            ))}
          </div>
        </div>
      </div>
    </section>
  );
}
