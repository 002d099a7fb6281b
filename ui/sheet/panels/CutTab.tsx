// The cut tab: the selected row's cut fields, its duration, row operations and reference image.

import { useRef, useSyncExternalStore } from 'react';
import { useT } from '../../i18n/useT';
import type { CutPatch } from '../../model/cutEdits';
import { cycleDurationMode, durationMode, subscribeDurationMode } from '../../model/durationMode';
import { cellText, durationExample, parseDuration } from '../../model/durations';
import type { CellKind } from '../../model/geometry';
import type { InkKind, RowInk } from '../../model/ink';
import { cutDuration, type Cut, type Page } from '../../model/records';
import { InlineField } from './InlineField';

/** Reference image opacities offered, in percent. */
export const refOpacityChoices = [100, 50, 20, 0] as const;

/** The row operations of the selected row. */
export interface RowOps {
  canUp: boolean;
  canDown: boolean;
  isEmpty: boolean;
  onMove: (delta: 1 | -1) => void;
  onInsertEmpty: () => void;
  onRemoveEmpty: () => void;
}

/** Properties of `CutTab`. */
export interface CutTabProps {
  page: Page;
  row: number | null;
  cut?: Cut | null;
  cutNo?: number;
  content?: RowInk | null;
  fps: number;
  onField: (kind: CellKind, text: string) => void;
  onPatch: (fields: CutPatch) => void;
  onLoadRefImage: (dataUrl: string, fileName: string) => void;
  /** Present when the row has a cut: exports that cut as a PNG. */
  onExportPng?: () => void;
  rowOps?: RowOps;
}

type TextKind = 'scene' | 'action' | 'dialogue' | 'notes';

/** A file read as a data URL. */
function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(`cannot read ${file.name}`));
    reader.readAsDataURL(file);
  });
}

/** The cut tab's content. */
export function CutTab({
  page,
  row,
  cut = null,
  cutNo,
  content,
  fps,
  onField,
  onPatch,
  onLoadRefImage,
  onExportPng,
  rowOps,
}: CutTabProps) {
  const t = useT();
  const mode = useSyncExternalStore(subscribeDurationMode, durationMode);
  const chooser = useRef<HTMLInputElement>(null);
  if (row === null) return <p className="tp-hint">{t('sheet.panel.pickRow')}</p>;

  const penMark = (kind: InkKind) =>
    content?.ink[kind] ? <span className="tp-penmark">{t('sheet.panel.penMark')}</span> : null;
  const textField = (kind: TextKind, labelKey: string, multiline: boolean) => (
    <label className="tp-label">
      <span className="tp-label-text">
        {t(labelKey)}
        {kind !== 'notes' && penMark(kind)}
      </span>
      <InlineField
        className="tp-field"
        multiline={multiline}
        value={cellText(cut, kind, fps)}
        onCommit={(text) => onField(kind, text)}
      />
    </label>
  );
  const duration = cut ? cutDuration(cut, fps) : null;
  const stat = { page: page.index + 1, row: row + 1 };
  const opacity = cut?.refOpacity ?? 50;

  return (
    <>
      <div className="tp-cut-head">
        <span>{t('sheet.panel.cut')}</span>
        <span className="tp-cut-no">{cut && cutNo ? String(cutNo).padStart(3, '0') : '—'}</span>
        {cut && onExportPng && (
          <button type="button" className="tp-btn" title={t('sheet.shot.exportPng')} onClick={onExportPng}>
            PNG
          </button>
        )}
      </div>
      <div className="tp-stat">{t(cut ? 'sheet.panel.rowStat' : 'sheet.panel.rowStatEmpty', stat)}</div>
      {textField('scene', 'sheet.panel.scene', false)}
      {textField('action', 'sheet.panel.action', true)}
      {textField('dialogue', 'sheet.panel.dialogue', true)}
      {textField('notes', 'sheet.panel.notes', true)}
      <label className="tp-label">
        <span className="tp-label-text">
          {t('sheet.panel.dur')}
          {penMark('dur')}
        </span>
        <InlineField
          className="tp-field tp-mono"
          value={cellText(cut, 'dur', fps, mode)}
          validate={(text) => parseDuration(text, fps, mode) !== 'unreadable'}
          placeholder={durationExample(mode)}
          title={t('sheet.durFormatTip')}
          onCtrlClick={cycleDurationMode}
          onCommit={(text) => onField('dur', text)}
        />
      </label>
      {duration && (
        <div className="tp-detail">
          {t(duration.manual ? 'sheet.panel.durDetail' : 'sheet.panel.durDetailAuto', {
            frames: duration.frames,
            sec: duration.seconds.toFixed(2),
          })}
        </div>
      )}
      {rowOps && (
        <div className="tp-label">
          <span className="tp-label-text">{t('sheet.panel.rowMove')}</span>
          <div className="tp-grid2">
            <button
              type="button"
              className="tp-btn"
              disabled={!rowOps.canUp}
              onClick={() => rowOps.onMove(-1)}
            >
              {t('sheet.panel.moveUp')}
            </button>
            <button
              type="button"
              className="tp-btn"
              disabled={!rowOps.canDown}
              onClick={() => rowOps.onMove(1)}
            >
              {t('sheet.panel.moveDown')}
            </button>
            <button
              type="button"
              className="tp-btn"
              title={t('sheet.panel.insertEmptyTip')}
              onClick={rowOps.onInsertEmpty}
            >
              {t('sheet.panel.insertEmpty')}
            </button>
            <button
              type="button"
              className="tp-btn"
              title={t('sheet.panel.removeEmptyTip')}
              disabled={!rowOps.isEmpty}
              onClick={rowOps.onRemoveEmpty}
            >
              {t('sheet.panel.removeEmpty')}
            </button>
          </div>
        </div>
      )}
      <div className="tp-label">
        <span className="tp-label-text">{t('sheet.panel.refImage')}</span>
        <div className="tp-row-btns">
          <button type="button" className="tp-btn" onClick={() => chooser.current?.click()}>
            {t(cut?.refImage ? 'sheet.panel.refReplace' : 'sheet.panel.refLoad')}
          </button>
          {cut?.refImage && (
            <button
              type="button"
              className="tp-btn"
              onClick={() => onPatch({ refImage: undefined, refOpacity: undefined })}
            >
              {t('sheet.panel.refRemove')}
            </button>
          )}
        </div>
        {cut?.refImage && (
          <div className="tp-row-btns" role="group" aria-label={t('sheet.panel.refImage')}>
            {refOpacityChoices.map((value) => (
              <button
                key={value}
                type="button"
                className={value === opacity ? 'tp-btn on' : 'tp-btn'}
                aria-pressed={value === opacity}
                onClick={() => onPatch({ refOpacity: value })}
              >
                {value}
              </button>
            ))}
          </div>
        )}
        <input
          ref={chooser}
          type="file"
          accept="image/*"
          hidden
          data-testid="ref-chooser"
          onChange={(e) => {
            const input = e.currentTarget;
            const file = input.files?.[0];
            // Reset so that choosing the same file again is seen as a change.
            input.value = '';
            if (!file) return;
            // A file that cannot be read rejects unhandled and reaches the error log that way.
            void readAsDataUrl(file).then((url) => onLoadRefImage(url, file.name));
          }}
        />
      </div>
    </>
  );
}
