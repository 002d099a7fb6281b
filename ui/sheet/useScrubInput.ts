// Drag-to-change for numeric text fields: while the field has no focus, dragging left or
// right changes the value; a press without movement focuses the field for typing.

import { useRef, useState, type FocusEvent, type PointerEvent } from 'react';

/** Stage px of travel per step. */
export const scrubPxPerStep = 3;

/** The value after a horizontal drag of dx px from the value at press. */
export function scrubValue(valueAtPress: number, dx: number, step: number, shift: boolean): number {
  return valueAtPress + Math.round(dx / scrubPxPerStep) * step * (shift ? 10 : 1);
}

/** Properties for a numeric field that can be scrubbed, and whether it is being typed in. */
export function useScrubInput(value: number, onChange: (v: number) => void, step = 1) {
  const [focused, setFocused] = useState(false);
  const press = useRef<{ x: number; value: number; moved: boolean; id: number } | null>(null);
  const props = {
    onPointerDown(e: PointerEvent<HTMLInputElement>) {
      if (focused || e.button !== 0) return;
      e.preventDefault();
      e.currentTarget.setPointerCapture?.(e.pointerId);
      press.current = { x: e.clientX, value, moved: false, id: e.pointerId };
    },
    onPointerMove(e: PointerEvent<HTMLInputElement>) {
      const p = press.current;
      if (!p) return;
      const dx = e.clientX - p.x;
      if (!p.moved && Math.abs(dx) < scrubPxPerStep) return;
      p.moved = true;
      onChange(scrubValue(p.value, dx, step, e.shiftKey));
    },
    onPointerUp(e: PointerEvent<HTMLInputElement>) {
      const p = press.current;
      press.current = null;
      if (!p || p.moved) return;
      const input = e.currentTarget;
      input.focus();
      input.select();
    },
    onFocus(_e: FocusEvent<HTMLInputElement>) {
      setFocused(true);
    },
    onBlur(_e: FocusEvent<HTMLInputElement>) {
      setFocused(false);
    },
  };
  return { focused, props };
}
