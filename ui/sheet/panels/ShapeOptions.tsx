// The option bar above the sheet while the shape tool is chosen: fill and stroke colours
// (each may be none) and the stroke width.

import { useRef, useState } from 'react';
import type { Store } from '../../editor/store';
import { useStoreValue } from '../../editor/useStoreValue';
import { useT } from '../../i18n/useT';
import { ColorPicker } from './ColorPicker';
import { SizeField } from './SizeField';
import { brushSizeOf, withTools, type ToolSettings } from '../toolSettings';
import './panels.css';

/** Properties of `ShapeOptions`. */
export interface ShapeOptionsProps {
  tools: Store<ToolSettings>;
  onSample: (clientX: number, clientY: number) => string | null;
}

/** Colour a swatch returns to when it had none to remember. */
const fallbackColour = '#E53935';

type SwatchField = 'shapeFill' | 'shapeStroke';

/** The shape tool's option bar. */
export function ShapeOptions({ tools, onSample }: ShapeOptionsProps) {
  const t = useT();
  const settings = useStoreValue(tools, (x) => x);
  const [last, setLast] = useState<Record<SwatchField, string>>(() => ({
    shapeFill: settings.shapeFill ?? fallbackColour,
    shapeStroke: settings.shapeStroke ?? fallbackColour,
  }));
  const [open, setOpen] = useState<{ field: SwatchField; x: number; y: number } | null>(null);
  const swatches = useRef<Record<SwatchField, HTMLButtonElement | null>>({
    shapeFill: null,
    shapeStroke: null,
  });

  const setColour = (field: SwatchField, colour: string | null) =>
    tools.update((x) => withTools(x, { [field]: colour }));

  const swatch = (field: SwatchField, label: string) => {
    const colour = settings[field];
    return (
      <>
        <span className="tp-opt-label">{label}</span>
        <button
          ref={(el) => {
            swatches.current[field] = el;
          }}
          type="button"
          className={colour ? 'tp-opt-swatch' : 'tp-opt-swatch tp-none'}
          style={colour ? { backgroundColor: colour } : undefined}
          title={t('sheet.opt.swatchTip', { label, color: colour ?? t('sheet.opt.none') })}
          aria-label={label}
          onClick={(e) => {
            if (e.altKey) {
              setColour(field, colour ? null : last[field]);
              return;
            }
            if (open?.field === field) {
              setOpen(null);
              return;
            }
            const r = e.currentTarget.getBoundingClientRect();
            setOpen({ field, x: r.left, y: r.bottom + 6 });
          }}
        />
      </>
    );
  };

  return (
    <div className="tp-options" role="toolbar">
      {swatch('shapeFill', t('sheet.opt.fill'))}
      {swatch('shapeStroke', t('sheet.opt.stroke'))}
      <label className="tp-opt-width">
        <span className="tp-opt-label">{t('sheet.opt.strokeWidth')}</span>
        <SizeField
          className="tp-size-field"
          label={t('sheet.opt.strokeWidth')}
          value={brushSizeOf(settings)}
          onSet={(size) => tools.update((x) => withTools(x, { brushSize: size }))}
        />
        <span className="tp-unit">px</span>
      </label>
      {open && (
        <ColorPicker
          key={open.field}
          value={settings[open.field] ?? last[open.field]}
          anchor={{ x: open.x, y: open.y }}
          anchorEl={swatches.current[open.field]}
          sample={onSample}
          onChange={(colour) => {
            const field = open.field;
            setLast((prev) => ({ ...prev, [field]: colour }));
            setColour(field, colour);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </div>
  );
}
