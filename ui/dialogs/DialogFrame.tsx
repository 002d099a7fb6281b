// The frame every dialog of the editor shares: a dimmed layer over the window, a window with
// a title bar and a close button, and Escape to close. Read-only dialogs also close on a
// click outside their window; dialogs that edit values do not, so a stray click loses nothing.

import { useEffect, type ReactNode } from 'react';
import { Icon } from '../style/Icon';
import './dialogs.css';

interface DialogFrameProps {
  title: string;
  /** The hint of the close button. */
  closeHint: string;
  /** The close button's accessible name. */
  closeLabel: string;
  onClose: () => void;
  /** A click on the dimmed layer outside the window closes it. */
  closeOnOutside?: boolean;
  className?: string;
  children: ReactNode;
}

/** A modal dialog window over the editor. */
export function DialogFrame({
  title,
  closeHint,
  closeLabel,
  onClose,
  closeOnOutside,
  className,
  children,
}: DialogFrameProps) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onClose]);

  return (
    <div
      className="tp-dialog-layer"
      onPointerDown={(event) => {
        if (closeOnOutside && event.target === event.currentTarget) onClose();
      }}
    >
      <div className={`tp-dialog ${className ?? ''}`} role="dialog" aria-modal="true" aria-label={title}>
        <div className="tp-dialog-title">
          <span>{title}</span>
          <button
            type="button"
            className="tp-dialog-close"
            title={closeHint}
            aria-label={closeLabel}
            onClick={onClose}
          >
            <Icon name="close" />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
