// A text field that commits when it is left: Enter or leaving the field commits, Escape
// cancels. It commits to the handler and value it had when it took the focus, so a field
// whose row changes while it is being edited still commits to the row it was opened for.

import { useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';

/** Properties of `InlineField`. */
export interface InlineFieldProps {
  value: string;
  onCommit: (text: string) => void;
  multiline?: boolean;
  placeholder?: string;
  className?: string;
  /** Answers false for a text that must not be committed; the field then reverts. */
  validate?: (text: string) => boolean;
  title?: string;
  /** With it, Ctrl+click does this instead of placing the caret. */
  onCtrlClick?: () => void;
}

interface Captured {
  onCommit: (text: string) => void;
  value: string;
  validate?: (text: string) => boolean;
}

/** A single-line input or a 3-row text area that commits on leaving. */
export function InlineField({
  value,
  onCommit,
  multiline = false,
  placeholder,
  className,
  validate,
  title,
  onCtrlClick,
}: InlineFieldProps) {
  const [draft, setDraft] = useState(value);
  const [focused, setFocused] = useState(false);
  const captured = useRef<Captured | null>(null);
  const cancelled = useRef(false);
  const el = useRef<HTMLInputElement & HTMLTextAreaElement>(null);

  const onFocus = () => {
    captured.current = { onCommit, value, validate };
    cancelled.current = false;
    setDraft(value);
    setFocused(true);
  };

  // Once the field is left it shows `value` again: unchanged after a cancel or a refused
  // text, and the new value once the commit has reached the record.
  const onBlur = () => {
    setFocused(false);
    const c = captured.current ?? { onCommit, value, validate };
    captured.current = null;
    if (cancelled.current) {
      cancelled.current = false;
      return;
    }
    if (draft === c.value || (c.validate && !c.validate(draft))) return;
    c.onCommit(draft);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    e.stopPropagation();
    if (e.nativeEvent.isComposing) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      cancelled.current = true;
      el.current?.blur();
    } else if (e.key === 'Enter' && !(multiline && e.shiftKey)) {
      e.preventDefault();
      el.current?.blur();
    }
  };

  const onMouseDown = (e: MouseEvent) => {
    if (!onCtrlClick || !(e.ctrlKey || e.metaKey)) return;
    e.preventDefault();
    if (document.activeElement === el.current) el.current?.blur();
    onCtrlClick();
  };

  const common = {
    ref: el,
    value: focused ? draft : value,
    placeholder,
    className,
    title,
    onFocus,
    onBlur,
    onKeyDown,
    onMouseDown,
    onChange: (e: { target: { value: string } }) => setDraft(e.target.value),
  };
  return multiline ? <textarea rows={3} {...common} /> : <input type="text" {...common} />;
}
