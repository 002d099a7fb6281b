// The stage's scroll bars and its footer with the zoom field and the page size.

import { useEffect, useReducer, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { useT } from '../i18n/useT';
import {
  parseZoomPercent,
  scrollRange,
  scrollThumb,
  scrollDragStart,
  zoomPercentText,
  type Camera,
} from './camera';
import { useScrubInput } from './useScrubInput';
import { monoFontStack } from './sheetPaint';

/** The camera as the footer sees it: read, follow, and set (which ends automatic fitting). */
export interface CameraLink {
  get(): Camera | null;
  subscribe(listener: () => void): () => void;
  set(cam: Camera): void;
  viewSize(): { w: number; h: number };
}

/** Width of the vertical scroll bar. */
export const scrollbarSize = 14;
/** Height of the footer. */
export const footerHeight = 22;

const barColor = '#2a2a2a';
const ruleColor = '#3a3a3a';

function useCamera(link: CameraLink): Camera | null {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => link.subscribe(bump), [link]);
  return link.get();
}

function StageScrollbar(props: { link: CameraLink; axis: 'x' | 'y'; pageLen: number; track: number }) {
  const { link, axis, pageLen, track } = props;
  const cam = useCamera(link);
  const [hover, setHover] = useState(false);
  const grab = useRef<{ at: number; start: number } | null>(null);
  if (!cam) return null;
  const view = link.viewSize();
  const visible = (axis === 'x' ? view.w : view.h) / cam.scale;
  const start = axis === 'x' ? cam.x : cam.y;
  const thumb = scrollThumb(start, visible, pageLen, track);
  const setStart = (v: number) => link.set(axis === 'x' ? { ...cam, x: v } : { ...cam, y: v });
  const pos = (e: ReactPointerEvent) => (axis === 'x' ? e.clientX : e.clientY);
  const onTrackDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.target !== e.currentTarget) return;
    const r = e.currentTarget.getBoundingClientRect();
    const at = pos(e) - (axis === 'x' ? r.left : r.top);
    setStart(start + (at < thumb.pos ? -0.9 : 0.9) * visible);
  };
  const horizontal = axis === 'x';
  const { min, max } = scrollRange(start, visible, pageLen);
  return (
    <div
      onPointerDown={onTrackDown}
      data-range={`${min}:${max}`}
      style={{
        position: 'relative',
        background: barColor,
        flex: horizontal ? 1 : undefined,
        height: horizontal ? '100%' : track,
      }}
    >
      <div
        onPointerEnter={() => setHover(true)}
        onPointerLeave={() => setHover(false)}
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture?.(e.pointerId);
          grab.current = { at: pos(e), start };
        }}
        onPointerMove={(e) => {
          const g = grab.current;
          if (g) setStart(scrollDragStart(g.start, pos(e) - g.at, visible, pageLen, track));
        }}
        onPointerUp={() => (grab.current = null)}
        style={{
          position: 'absolute',
          background: hover || grab.current ? '#8a8a8a' : '#424242',
          borderRadius: 4,
          ...(horizontal
            ? { left: thumb.pos, width: thumb.len, top: 3, bottom: 3 }
            : { top: thumb.pos, height: thumb.len, left: 3, right: 3 }),
        }}
      />
    </div>
  );
}

function ZoomField(props: { link: CameraLink; setZoomPercent: (p: number) => void }) {
  const t = useT();
  const cam = useCamera(props.link);
  const percent = cam ? Math.round(cam.scale * 100 * 100) / 100 : 100;
  const { focused, props: scrub } = useScrubInput(percent, (p) => props.setZoomPercent(p), 1);
  const [typed, setTyped] = useState('');
  // Escape leaves the field without applying; the blur it causes still sees the typed text.
  const cancelled = useRef(false);
  return (
    <input
      aria-label={t('sheet.stage.zoom')}
      title={t('sheet.stage.zoomTip')}
      value={focused ? typed : cam ? zoomPercentText(cam.scale) : ''}
      {...scrub}
      onFocus={(e) => {
        setTyped(String(percent));
        scrub.onFocus(e);
      }}
      onBlur={(e) => {
        scrub.onBlur(e);
        const keep = cancelled.current;
        cancelled.current = false;
        const p = keep ? null : parseZoomPercent(typed);
        if (p !== null) props.setZoomPercent(p);
      }}
      onChange={(e) => setTyped(e.target.value)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') {
          cancelled.current = true;
          setTyped(String(percent));
          e.currentTarget.blur();
        }
      }}
      style={{
        width: 64,
        height: '100%',
        boxSizing: 'border-box',
        border: 'none',
        borderRight: `1px solid ${ruleColor}`,
        background: 'transparent',
        color: '#d0d0d0',
        font: `11px ${monoFontStack}`,
        fontVariantNumeric: 'tabular-nums',
        textAlign: 'center',
        cursor: focused ? 'text' : 'ew-resize',
      }}
    />
  );
}

/** The vertical scroll bar at the right and the footer along the bottom of the stage. */
export function StageFooter(props: {
  link: CameraLink;
  pageW: number;
  pageH: number;
  stageW: number;
  stageH: number;
  setZoomPercent: (p: number) => void;
}) {
  const t = useT();
  const { link, pageW, pageH, stageW, stageH } = props;
  const textW = 64 + 120;
  return (
    <>
      <div
        style={{
          position: 'absolute',
          right: 0,
          top: 0,
          width: scrollbarSize,
          bottom: footerHeight,
          borderLeft: `1px solid ${ruleColor}`,
        }}
      >
        <StageScrollbar link={link} axis="y" pageLen={pageH} track={Math.max(1, stageH - footerHeight)} />
      </div>
      <div
        style={{
          position: 'absolute',
          left: 0,
          right: 0,
          bottom: 0,
          height: footerHeight,
          display: 'flex',
          background: barColor,
          borderTop: `1px solid ${ruleColor}`,
          font: `11px ${monoFontStack}`,
          fontVariantNumeric: 'tabular-nums',
          color: '#a0a0a0',
        }}
      >
        <ZoomField link={link} setZoomPercent={props.setZoomPercent} />
        <span style={{ padding: '0 8px', lineHeight: `${footerHeight}px`, whiteSpace: 'nowrap' }}>
          {t('sheet.stage.pageSize', { w: pageW, h: pageH })}
        </span>
        <StageScrollbar
          link={link}
          axis="x"
          pageLen={pageW}
          track={Math.max(1, stageW - scrollbarSize - textW)}
        />
        <div style={{ width: scrollbarSize }} />
      </div>
    </>
  );
}
