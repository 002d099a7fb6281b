// The flyout menu of a tool button: right-click toggles it, a held press opens it, and a
// press elsewhere or Escape closes it.

import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type MouseEvent,
  type PointerEvent,
  type RefObject,
} from 'react';

/** How long a primary press must be held to open the flyout, in ms. */
export const flyoutHoldMs = 350;
/** Gap between the button's right edge and the flyout, in px. */
const flyoutGap = 4;

/** The state and handlers of one tool button's flyout. */
export interface Flyout {
  /** Window position of the open flyout, or null while closed. */
  pos: { x: number; y: number } | null;
  /** The area (button and flyout) whose presses do not close the flyout. */
  anchor: RefObject<HTMLDivElement | null>;
  close: () => void;
  buttonProps: {
    onContextMenu: (e: MouseEvent<HTMLElement>) => void;
    onPointerDown: (e: PointerEvent<HTMLElement>) => void;
    onPointerUp: () => void;
    onPointerLeave: () => void;
  };
}

/** The flyout of a tool button. */
export function useFlyout(): Flyout {
  const [pos, setPos] = useState<{ x: number; y: number } | null>(null);
  const anchor = useRef<HTMLDivElement | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const close = useCallback(() => setPos(null), []);

  const cancelHold = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const openAt = (button: HTMLElement) => {
    const r = button.getBoundingClientRect();
    setPos({ x: r.right + flyoutGap, y: r.top });
  };

  useEffect(() => cancelHold, []);

  useEffect(() => {
    if (!pos) return;
    const onDown = (e: Event) => {
      if (!anchor.current?.contains(e.target as Node)) setPos(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      setPos(null);
    };
    // Capture: the flyout closes before any other handler sees the press.
    window.addEventListener('pointerdown', onDown, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('pointerdown', onDown, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [pos]);

  return {
    pos,
    anchor,
    close,
    buttonProps: {
      onContextMenu(e) {
        e.preventDefault();
        cancelHold();
        if (pos) setPos(null);
        else openAt(e.currentTarget);
      },
      onPointerDown(e) {
        if (e.button !== 0) return;
        cancelHold();
        const button = e.currentTarget;
        timer.current = setTimeout(() => {
          timer.current = null;
          openAt(button);
        }, flyoutHoldMs);
      },
      onPointerUp: cancelHold,
      onPointerLeave: cancelHold,
    },
  };
}
