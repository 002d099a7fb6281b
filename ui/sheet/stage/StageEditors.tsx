// The boxes the stage lays over the sheet for typing: the cell editor and the text tool's box.
// Both take the keyboard when they open, so typed letters never reach the tool shortcuts;
// Enter commits, Escape cancels.

import { useEffect, useRef, type CSSProperties } from 'react';
import { isMultilineCell } from '../../model/durations';
import { sheetColors, textFontStack } from '../sheetPaint';
import type { StageCellEdit } from './renderStage';

/** The width in em a line of text needs: East Asian wide characters take 1 em, others about 0.6, plus the box's edges. */
function oneLineWidthEm(text: string): number {
  let em = 1;
  for (const ch of text)
    em += /[\u1100-\u11ff\u2e80-\ua4cf\uac00-\ud7af\uf900-\ufaff\uff00-\uff60]/.test(ch) ? 1 : 0.6;
  return Math.ceil(em);
}

/** Where a box stands over the stage, CSS px. */
export interface StageBox {
  left: number;
  top: number;
}

interface TypingBoxProps {
  value: string;
  placeholder: string;
  /** Whether Shift+Enter types a new line instead of committing. */
  multiline: boolean;
  onChange: (v: string) => void;
  onCommit: () => void;
  onCancel: () => void;
  style: CSSProperties;
  label?: string;
  rows?: number;
  onBlur?: () => void;
}

function TypingBox(props: TypingBoxProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return (
    <textarea
      ref={ref}
      aria-label={props.label}
      rows={props.rows}
      value={props.value}
      placeholder={props.placeholder}
      onChange={(e) => props.onChange(e.target.value)}
      onBlur={props.onBlur}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          props.onCancel();
        } else if (e.key === 'Enter' && !(e.shiftKey && props.multiline)) {
          e.preventDefault();
          props.onCommit();
        }
      }}
      style={{
        position: 'absolute',
        fontFamily: textFontStack,
        resize: 'none',
        outline: 'none',
        pointerEvents: 'auto',
        ...props.style,
      }}
    />
  );
}

/** The editor of one cell's text over its cell; leaving it commits. */
export function CellEditor(
  props: StageBox & {
    edit: StageCellEdit;
    width: number;
    height: number;
    fontSize: number;
    padding: number;
    placeholder: string;
    onChange: (v: string) => void;
    onCommit: () => void;
    onCancel: () => void;
  },
) {
  return (
    <TypingBox
      label={props.edit.kind}
      value={props.edit.text}
      placeholder={props.placeholder}
      multiline={isMultilineCell(props.edit.kind)}
      onChange={props.onChange}
      onCommit={props.onCommit}
      onBlur={props.onCommit}
      onCancel={props.onCancel}
      style={{
        left: props.left,
        top: props.top,
        width: props.width,
        height: props.height,
        boxSizing: 'border-box',
        fontSize: props.fontSize,
        padding: props.padding,
        lineHeight: 1.35,
        border: `1.5px solid ${sheetColors.accent}`,
        background: '#fffffff0',
        color: '#1c1c1c',
      }}
    />
  );
}

/** The text tool's box: Enter stamps its text, Shift+Enter starts a new line. */
export function TextBox(
  props: StageBox & {
    value: string;
    placeholder: string;
    fontSize: number;
    color: string;
    onChange: (v: string) => void;
    onStamp: () => void;
    onCancel: () => void;
  },
) {
  return (
    <TypingBox
      rows={1}
      value={props.value}
      placeholder={props.placeholder}
      multiline
      onChange={props.onChange}
      onCommit={props.onStamp}
      onCancel={props.onCancel}
      style={{
        left: props.left,
        top: props.top,
        minWidth: `${oneLineWidthEm(props.placeholder)}em`,
        fontSize: props.fontSize,
        lineHeight: 1.3,
        color: props.color,
        background: '#ffffffd9',
        border: `1px dashed ${sheetColors.accent}`,
        padding: 0,
      }}
    />
  );
}
