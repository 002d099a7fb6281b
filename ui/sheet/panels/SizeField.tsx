// The size field of the tool bar and the option bar: drag left/right to change, click to type.

import { useState, type KeyboardEvent } from 'react';
import { clampToolSize, maxToolSize } from '../brushes';
import { readSizeText } from './toolSize';
import { useScrubInput } from '../useScrubInput';

/** Properties of `SizeField`. */
export interface SizeFieldProps {
  value: number;
  /** Receives every new size, already clamped to 1..300. */
  onSet: (size: number) => void;
  title?: string;
  label?: string;
  className?: string;
}

/** A number field 1..300 for a tool size. */
export function SizeField({ value, onSet, title, label, className }: SizeFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const scrub = useScrubInput(value, (n) => onSet(clampToolSize(n)));
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    e.stopPropagation();
    if (e.key === 'Enter' || e.key === 'Escape') e.currentTarget.blur();
  };
  return (
    <input
      type="number"
      min={1}
      max={maxToolSize}
      step={1}
      title={title}
      aria-label={label ?? title}
      className={`${className ?? ''} ${scrub.focused ? 'typing' : 'scrub'}`.trim()}
      value={scrub.focused && draft !== null ? draft : String(value)}
      {...scrub.props}
      onFocus={(e) => {
        setDraft(String(value));
        scrub.props.onFocus(e);
      }}
      onBlur={(e) => {
        setDraft(null);
        scrub.props.onBlur(e);
      }}
      onChange={(e) => {
        setDraft(e.target.value);
        const size = readSizeText(e.target.value);
        if (size !== null) onSet(size);
      }}
      onKeyDown={onKeyDown}
    />
  );
}
