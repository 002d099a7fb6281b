// The colour picker popup: saturation/value pad, hue slider, R/G/B and HEX fields, and an
// eyedropper that samples the sheet as it is displayed.

import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { useT } from '../../i18n/useT';
import {
  hexToHsv,
  hsvToHex,
  hsvToRgb,
  padPointToSv,
  padSize,
  pickerPosition,
  readChannelField,
  readHexField,
  withChannel,
  type Hsv,
} from './colorMath';
import './panels.css';

/** Properties of `ColorPicker`. */
export interface ColorPickerProps {
  value: string;
  onChange: (colour: string) => void;
  onClose: () => void;
  /** Window position of the panel's top-left before it is kept inside the window. */
  anchor: { x: number; y: number };
  /** The colour under a window point, or null off the sheet; without it there is no eyedropper. */
  sample?: (clientX: number, clientY: number) => string | null;
  /** The element that opened the picker; presses on it do not close the picker. */
  anchorEl?: HTMLElement | null;
}

interface Preview {
  x: number;
  y: number;
  colour: string | null;
}

const stopKeys = (e: KeyboardEvent) => e.stopPropagation();

/** The colour picker panel at a fixed window position. */
export function ColorPicker({ value, onChange, onClose, anchor, sample, anchorEl }: ColorPickerProps) {
  const t = useT();
  const [hsv, setHsv] = useState<Hsv>(() => hexToHsv(value));
  const [dropper, setDropper] = useState(false);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [hexDraft, setHexDraft] = useState<string | null>(null);
  const produced = useRef<string | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  const pad = useRef<HTMLDivElement>(null);

  // A value from outside resets the state; our own last colour does not (its hue would be lost on greys).
  useEffect(() => {
    if (value !== produced.current) setHsv(hexToHsv(value));
  }, [value]);

  const set = (next: Hsv) => {
    setHsv(next);
    const hex = hsvToHex(next);
    produced.current = hex;
    onChange(hex);
  };

  const latest = useRef({ dropper, onClose, anchorEl });
  latest.current = { dropper, onClose, anchorEl };
  useEffect(() => {
    const onDown = (e: Event) => {
      const target = e.target as Node;
      if (panel.current?.contains(target) || latest.current.anchorEl?.contains(target)) return;
      latest.current.onClose();
    };
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      e.preventDefault();
      if (latest.current.dropper) {
        setDropper(false);
        setPreview(null);
      } else latest.current.onClose();
    };
    // Capture: the picker sees presses and Escape before any other handler.
    window.addEventListener('pointerdown', onDown, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('pointerdown', onDown, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, []);

  const padAt = (e: PointerEvent<HTMLDivElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    set({ ...hsv, ...padPointToSv(e.clientX - r.left, e.clientY - r.top) });
  };

  const rgb = hsvToRgb(hsv);
  const hex = hsvToHex(hsv);
  const { left, top } = pickerPosition(anchor, { w: window.innerWidth, h: window.innerHeight });
  const hueColour = hsvToHex({ h: hsv.h, s: 1, v: 1 });

  return (
    <div ref={panel} className="tp-picker" style={{ left, top }} role="dialog">
      <div
        ref={pad}
        className="tp-picker-pad"
        data-testid="sv-pad"
        style={{ width: padSize.w, height: padSize.h, backgroundColor: hueColour }}
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          e.currentTarget.setPointerCapture(e.pointerId);
          padAt(e);
        }}
        onPointerMove={(e) => {
          if (e.buttons & 1 && e.currentTarget.hasPointerCapture(e.pointerId)) padAt(e);
        }}
      >
        <div
          className="tp-picker-ring"
          data-testid="sv-ring"
          style={{ left: hsv.s * padSize.w, top: (1 - hsv.v) * padSize.h, backgroundColor: hex }}
        />
      </div>
      <div className="tp-picker-row">
        <button
          type="button"
          className={dropper ? 'tp-picker-dropper on' : 'tp-picker-dropper'}
          title={t('sheet.color.eyedropper')}
          aria-label={t('sheet.color.eyedropper')}
          aria-pressed={dropper}
          disabled={!sample}
          onClick={() => {
            setDropper(!dropper);
            setPreview(null);
          }}
        >
          <svg className="tp-icon" viewBox="0 0 16 16" aria-hidden="true">
            <path d="M10 3.5l2.5 2.5M9 2.5l4.5 4.5-1.5 1.5L7.5 4 9 2.5zM9.5 6.5L4 12l-1.5 1.5.5-2L8.5 5" />
          </svg>
        </button>
        <div className="tp-picker-disc" style={{ backgroundColor: hex }} />
        <input
          type="range"
          className="tp-picker-hue"
          aria-label="H"
          min={0}
          max={360}
          step={1}
          value={Math.round(hsv.h)}
          onChange={(e) => set({ ...hsv, h: Number(e.target.value) })}
          onKeyDown={stopKeys}
        />
      </div>
      <div className="tp-picker-fields">
        {(['r', 'g', 'b'] as const).map((ch) => (
          <label key={ch}>
            <span>{ch.toUpperCase()}</span>
            <input
              type="number"
              aria-label={ch.toUpperCase()}
              min={0}
              max={255}
              value={rgb[ch]}
              onChange={(e) => set(withChannel(hsv, ch, readChannelField(e.target.value)))}
              onKeyDown={stopKeys}
            />
          </label>
        ))}
        <label className="tp-picker-hex">
          <span>HEX</span>
          <input
            type="text"
            aria-label="HEX"
            spellCheck={false}
            value={hexDraft ?? hex}
            onFocus={() => setHexDraft(hex)}
            onBlur={() => setHexDraft(null)}
            onChange={(e) => {
              setHexDraft(e.target.value);
              const typed = readHexField(e.target.value);
              if (typed) set(hexToHsv(typed));
            }}
            onKeyDown={stopKeys}
          />
        </label>
      </div>
      {dropper && sample && (
        <div
          className="tp-dropper-layer"
          data-testid="eyedropper-layer"
          onPointerMove={(e) =>
            setPreview({ x: e.clientX, y: e.clientY, colour: sample(e.clientX, e.clientY) })
          }
          onPointerLeave={() => setPreview(null)}
          onClick={(e) => {
            const colour = sample(e.clientX, e.clientY);
            if (!colour) return;
            setDropper(false);
            setPreview(null);
            set(hexToHsv(colour));
          }}
        >
          {preview && (
            <div
              className={preview.colour ? 'tp-dropper-preview' : 'tp-dropper-preview tp-none'}
              style={{
                left: preview.x + 14,
                top: preview.y + 14,
                backgroundColor: preview.colour ?? undefined,
              }}
            />
          )}
        </div>
      )}
    </div>
  );
}
