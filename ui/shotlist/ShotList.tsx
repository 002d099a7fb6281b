// The shot list: every cut as a table row with its thumbnail and fields, a header with the
// total duration, and rows that can be dragged to reorder the cuts with their drawings.

import { useMemo, useRef, useState, useSyncExternalStore, type PointerEvent } from 'react';
import { useT } from '../i18n/useT';
import type { CutPatch } from '../model/cutEdits';
import { durationMode, subscribeDurationMode } from '../model/durationMode';
import { formatDuration } from '../model/durations';
import type { CellKind } from '../model/geometry';
import type { RowInk } from '../model/ink';
import type { PageRasterStore } from '../model/rasterStore';
import { rowsPerPage, type Cut, type Project } from '../model/records';
import { ShotRow } from './ShotRow';
import {
  pictureCellPx,
  rowAtY,
  rowDragThreshold,
  summaryMode,
  thumbSize,
  totalFrames,
} from './shotListModel';
import './shotlist.css';

/** Properties of `ShotList`. */
export interface ShotListProps {
  project: Project;
  store: PageRasterStore;
  contentOf: (pageId: string) => RowInk[] | null | undefined;
  selectedCutId: string | null;
  onSelect: (cut: Cut) => void;
  onOpen: (cut: Cut) => void;
  onField: (cut: Cut, kind: CellKind, text: string) => void;
  onPatch: (cut: Cut, fields: CutPatch) => void;
  onToggleSound: (on: boolean) => void;
  onExport?: (cut: Cut, number: number) => void;
  onMove?: (from: number, to: number) => void;
}

/** A row drag: from and over are positions in cut order. */
interface RowDragState {
  pointerId: number;
  from: number;
  over: number | null;
  started: boolean;
  y: number;
}

const columnKeys = [
  'scene',
  'cut',
  'thumb',
  'take',
  'start',
  'end',
  'duration',
  'still',
  'action',
  'dialogue',
] as const;

/** The shot list view. */
export function ShotList(props: ShotListProps) {
  const { project, store, onMove } = props;
  const t = useT();
  const mode = useSyncExternalStore(subscribeDurationMode, durationMode);
  const [drag, setDrag] = useState<RowDragState | null>(null);
  const body = useRef<HTMLTableSectionElement>(null);
  const fps = project.fps;

  const thumb = useMemo(
    () => thumbSize(project.aspectRatio, project.resolutionK),
    [project.aspectRatio, project.resolutionK],
  );
  const cells = useMemo(
    () =>
      Array.from({ length: rowsPerPage }, (_, row) =>
        pictureCellPx(project.aspectRatio, project.resolutionK, row),
      ),
    [project.aspectRatio, project.resolutionK],
  );
  const pages = useMemo(() => new Map(project.sheet.pages.map((p) => [p.id, p])), [project.sheet.pages]);
  const listed = project.cuts
    .map((cut, index) => ({ cut, index, page: pages.get(cut.pageId) }))
    .filter((r) => r.page);

  const frames = totalFrames(project.cuts, fps);
  const total = t('sheet.shot.total', {
    count: project.cuts.length,
    frames,
    dur: formatDuration(frames / fps, fps, summaryMode(mode)),
  });

  const overAt = (clientY: number): number | null => {
    const rows = [...(body.current?.rows ?? [])].map((r) => {
      const b = r.getBoundingClientRect();
      return { top: b.top, bottom: b.bottom };
    });
    const i = rowAtY(rows, clientY);
    return i === null ? null : (listed[i]?.index ?? null);
  };

  const grip = onMove && {
    onPointerDown(e: PointerEvent<HTMLElement>, index: number) {
      if (e.button !== 0) return;
      e.currentTarget.setPointerCapture(e.pointerId);
      setDrag({ pointerId: e.pointerId, from: index, over: null, started: false, y: e.clientY });
    },
    onPointerMove(e: PointerEvent<HTMLElement>) {
      if (!drag || drag.pointerId !== e.pointerId) return;
      const started = drag.started || Math.abs(e.clientY - drag.y) >= rowDragThreshold;
      if (!started) return;
      setDrag({ ...drag, started, over: overAt(e.clientY) });
    },
    onPointerUp(e: PointerEvent<HTMLElement>) {
      if (!drag || drag.pointerId !== e.pointerId) return;
      setDrag(null);
      if (drag.started && drag.over !== null && drag.over !== drag.from) onMove(drag.from, drag.over);
    },
  };

  return (
    <div className="sl-root">
      <div className="sl-head">
        <label className="sl-sound-toggle">
          <input
            type="checkbox"
            checked={project.showSound}
            onChange={(e) => props.onToggleSound(e.target.checked)}
          />
          {t('sheet.shot.showSound')}
        </label>
        <span className="sl-total">{total}</span>
      </div>
      {listed.length === 0 ? (
        <p className="sl-empty">{t('sheet.shot.empty')}</p>
      ) : (
        <div className="sl-scroll">
          <table className="sl-table">
            <thead>
              <tr>
                <th />
                {columnKeys.map((k) => (
                  <th key={k} className={k === 'action' || k === 'dialogue' ? 'sl-wide' : undefined}>
                    {t(`sheet.shot.col.${k}`)}
                  </th>
                ))}
                {project.showSound && <th>{t('sheet.shot.col.sound')}</th>}
                <th className="sl-wide">{t('sheet.shot.col.notes')}</th>
                <th>{t('sheet.shot.col.status')}</th>
              </tr>
            </thead>
            <tbody ref={body}>
              {listed.map(({ cut, index, page }) => (
                <ShotRow
                  key={cut.id}
                  cut={cut}
                  index={index}
                  page={page!}
                  store={store}
                  ink={props.contentOf(cut.pageId)?.[cut.row] ?? null}
                  fps={fps}
                  mode={mode}
                  showSound={project.showSound}
                  selected={cut.id === props.selectedCutId}
                  thumb={thumb}
                  cell={cells[cut.row]}
                  dragging={!!drag?.started && drag.from === index}
                  dropTarget={!!drag?.started && drag.over === index && drag.from !== index}
                  onSelect={props.onSelect}
                  onOpen={props.onOpen}
                  onField={props.onField}
                  onPatch={props.onPatch}
                  onExport={props.onExport}
                  grip={grip}
                />
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
