// One cut's row of the shot list: its fields, its thumbnail and its grip.

import type { PointerEvent } from 'react';
import { useT } from '../i18n/useT';
import type { CutPatch } from '../model/cutEdits';
import { cycleDurationMode, type DurationMode } from '../model/durationMode';
import { cellText, durationExample, formatDuration, parseDuration } from '../model/durations';
import type { CellKind, Rect } from '../model/geometry';
import type { RowInk } from '../model/ink';
import type { PageRasterStore } from '../model/rasterStore';
import { cutDuration, type Cut, type CutStatus, type Page } from '../model/records';
import { InlineField } from '../sheet/panels/InlineField';
import { CutThumb } from './CutThumb';
import { cutStatuses, frameOrderOk, parseFrameNumber, summaryMode } from './shotListModel';

/** What a row needs besides its cut. */
export interface ShotRowProps {
  cut: Cut;
  /** Position in cut order, 0-based. */
  index: number;
  page: Page;
  store: PageRasterStore;
  ink: RowInk | null;
  fps: number;
  mode: DurationMode;
  showSound: boolean;
  selected: boolean;
  thumb: { w: number; h: number };
  cell: Rect;
  dragging: boolean;
  dropTarget: boolean;
  onSelect: (cut: Cut) => void;
  onOpen: (cut: Cut) => void;
  onField: (cut: Cut, kind: CellKind, text: string) => void;
  onPatch: (cut: Cut, fields: CutPatch) => void;
  onExport?: (cut: Cut, number: number) => void;
  /** Present when rows can be dragged: the grip's pointer handlers. */
  grip?: {
    onPointerDown: (e: PointerEvent<HTMLElement>, index: number) => void;
    onPointerMove: (e: PointerEvent<HTMLElement>) => void;
    onPointerUp: (e: PointerEvent<HTMLElement>) => void;
  };
}

const trimmedOrNone = (text: string) => text.trim() || undefined;

/** One body row of the shot list. */
export function ShotRow(p: ShotRowProps) {
  const t = useT();
  const { cut, fps, mode } = p;
  const textCell = (kind: 'scene' | 'action' | 'dialogue' | 'notes', multiline: boolean) => {
    const value = cellText(cut, kind, fps);
    const penOnly = kind !== 'notes' && value === '' && !!p.ink?.ink[kind];
    return (
      <td className={multiline ? 'sl-wide' : undefined}>
        <InlineField
          className={penOnly ? 'sl-field sl-penonly' : 'sl-field'}
          multiline={multiline}
          value={value}
          placeholder={penOnly ? t('sheet.shot.penOnly') : undefined}
          onCommit={(text) => p.onField(cut, kind, text)}
        />
      </td>
    );
  };
  const frameCell = (field: 'start' | 'end' | 'still') => (
    <td>
      <InlineField
        className="sl-field sl-num"
        value={cut[field] === undefined ? '' : String(cut[field])}
        validate={field === 'still' ? undefined : (text) => frameOrderOk(cut, field, text)}
        onCommit={(text) => p.onPatch(cut, { [field]: parseFrameNumber(text) })}
      />
    </td>
  );

  const duration = cutDuration(cut, fps);
  const durText = cellText(cut, 'dur', fps, mode);
  const classes = [
    'sl-row',
    p.selected && 'selected',
    p.dragging && 'dragging',
    p.dropTarget && 'drop-target',
  ];

  return (
    <tr className={classes.filter(Boolean).join(' ')} onClick={() => p.onSelect(cut)}>
      <td className="sl-grip-cell">
        {p.grip && (
          <span
            className="sl-grip"
            title={t('sheet.shot.gripTip')}
            onClick={(e) => e.stopPropagation()}
            onPointerDown={(e) => p.grip?.onPointerDown(e, p.index)}
            onPointerMove={(e) => p.grip?.onPointerMove(e)}
            onPointerUp={(e) => p.grip?.onPointerUp(e)}
            onPointerCancel={(e) => p.grip?.onPointerUp(e)}
          >
            ⠿
          </span>
        )}
      </td>
      {textCell('scene', false)}
      <td className="sl-cutno">{String(p.index + 1).padStart(3, '0')}</td>
      <td>
        <div
          className="sl-thumb"
          title={t('sheet.shot.thumbTip', { sheet: t('menu.tabSheet') })}
          onDoubleClick={() => p.onOpen(cut)}
        >
          <CutThumb
            store={p.store}
            cut={cut}
            page={p.page}
            cell={p.cell}
            width={p.thumb.w}
            height={p.thumb.h}
          />
          {p.onExport && (
            <button
              type="button"
              className="sl-png"
              title={t('sheet.shot.exportPng')}
              onClick={(e) => {
                e.stopPropagation();
                p.onExport?.(cut, p.index + 1);
              }}
              onDoubleClick={(e) => e.stopPropagation()}
            >
              PNG
            </button>
          )}
        </div>
      </td>
      <td>
        <InlineField
          className="sl-field"
          value={cut.take ?? ''}
          onCommit={(text) => p.onPatch(cut, { take: trimmedOrNone(text) })}
        />
      </td>
      {frameCell('start')}
      {frameCell('end')}
      <td>
        {duration && !duration.manual ? (
          <span className="sl-autodur" title={t('sheet.shot.autoDur')}>
            {t('sheet.shot.autoDurValue', {
              dur: formatDuration(duration.seconds, fps, summaryMode(mode)),
              frames: duration.frames,
            })}
          </span>
        ) : (
          <InlineField
            className="sl-field sl-num sl-dur"
            value={durText}
            validate={(text) => parseDuration(text, fps, mode) !== 'unreadable'}
            placeholder={durText === '' && p.ink?.ink.dur ? '✎' : durationExample(mode)}
            title={t('sheet.durFormatTip')}
            onCtrlClick={cycleDurationMode}
            onCommit={(text) => p.onField(cut, 'dur', text)}
          />
        )}
      </td>
      {frameCell('still')}
      {textCell('action', true)}
      {textCell('dialogue', true)}
      {p.showSound && (
        <td>
          <InlineField
            className="sl-field"
            value={cut.sound ?? ''}
            onCommit={(text) => p.onPatch(cut, { sound: trimmedOrNone(text) })}
          />
        </td>
      )}
      {textCell('notes', true)}
      <td>
        <select
          className={`sl-status sl-status-${cut.status.toLowerCase()}`}
          value={cut.status}
          aria-label={t('sheet.shot.col.status')}
          onClick={(e) => e.stopPropagation()}
          onKeyDown={(e) => e.stopPropagation()}
          onChange={(e) => p.onPatch(cut, { status: e.target.value as CutStatus })}
        >
          {cutStatuses.map((s) => (
            <option key={s} value={s}>
              {s}
            </option>
          ))}
        </select>
      </td>
    </tr>
  );
}
