// The preview monitor: the cut under the playhead in a frame of the picture's proportions,
// zoomed and panned, with framing guides and a head-up display above and below the frame.

import { memo, useEffect, useRef, useState, type PointerEvent } from 'react';
import { useT } from '../i18n/useT';
import { hudDateText, hudItems, type HudData } from './hud';
import type { VideoCut } from '../model/timelineRecords';
import { videoCutLayers } from './videoCut';

/** The monitor's view state, owned by the timeline view and shared by both monitors. */
export interface MonitorView {
  zoom: number;
  pan: { x: number; y: number };
  showSafe: boolean;
  showGrid: boolean;
  onPanChange(pan: { x: number; y: number }): void;
  onZoom(direction: 1 | -1): void;
}

/** Properties of `PreviewMonitor`. */
export interface PreviewMonitorProps {
  cut: VideoCut | null;
  /** canvasWidth / canvasHeight. */
  ratio: string;
  view: MonitorView;
  hud: HudData;
  /** The larger HUD type of the fullscreen monitor. */
  large?: boolean;
}

/** One HUD bar. */
function MonitorHud({ items, width, large }: { items: string[]; width: number; large?: boolean }) {
  return (
    <div className={`tl-hud${large ? ' tl-hud-large' : ''}`} style={width > 0 ? { width } : undefined}>
      {items.map((text, i) => (
        <span key={i} className="tl-hud-item">
          {text}
        </span>
      ))}
    </div>
  );
}

/** The picture and guides; drawn again only when the cut or the view changes, not with every playhead step. */
const MonitorContent = memo(function MonitorContent({
  cut,
  zoom,
  pan,
  showSafe,
  showGrid,
}: {
  cut: VideoCut | null;
  zoom: number;
  pan: { x: number; y: number };
  showSafe: boolean;
  showGrid: boolean;
}) {
  const refShown = cut?.refImage && (cut.refOpacity ?? 100) > 0;
  return (
    <div
      className="tl-monitor-content"
      style={{ transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})` }}
    >
      {cut && refShown && (
        <img
          className="tl-monitor-layer"
          src={cut.refImage}
          alt=""
          style={{ opacity: (cut.refOpacity ?? 100) / 100 }}
        />
      )}
      {cut &&
        videoCutLayers(cut)
          .filter((layer) => layer.visible && layer.data)
          .map((layer) => (
            <img
              key={layer.id}
              className="tl-monitor-layer"
              src={layer.data}
              alt=""
              style={{ opacity: layer.opacity / 100 }}
            />
          ))}
      {(showGrid || showSafe) && (
        <svg className="tl-guides" viewBox="0 0 100 100" preserveAspectRatio="none">
          {showGrid && (
            <>
              <line x1="33.33" y1="0" x2="33.33" y2="100" />
              <line x1="66.66" y1="0" x2="66.66" y2="100" />
              <line x1="0" y1="33.33" x2="100" y2="33.33" />
              <line x1="0" y1="66.66" x2="100" y2="66.66" />
            </>
          )}
          {showSafe && (
            <>
              <rect x="5" y="5" width="90" height="90" />
              <rect x="10" y="10" width="80" height="80" />
            </>
          )}
        </svg>
      )}
    </div>
  );
});

/** The monitor. */
export function PreviewMonitor({ cut, ratio, view, hud, large }: PreviewMonitorProps) {
  const t = useT();
  const frame = useRef<HTMLDivElement>(null);
  const [frameWidth, setFrameWidth] = useState(0);
  const panDrag = useRef<{ x: number; y: number; pan: { x: number; y: number } } | null>(null);

  useEffect(() => {
    const el = frame.current;
    if (!el) return;
    const observer = new ResizeObserver(() => setFrameWidth(Math.round(el.getBoundingClientRect().width)));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // Wheel over the monitor zooms it and never scrolls the page (a passive listener could not stop that).
  const onZoom = useRef(view.onZoom);
  onZoom.current = view.onZoom;
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      if (e.deltaY < 0) onZoom.current(1);
      else if (e.deltaY > 0) onZoom.current(-1);
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 1) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    panDrag.current = { x: e.clientX, y: e.clientY, pan: view.pan };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const drag = panDrag.current;
    if (!drag) return;
    view.onPanChange({ x: drag.pan.x + e.clientX - drag.x, y: drag.pan.y + e.clientY - drag.y });
  };
  const endPan = () => {
    panDrag.current = null;
  };

  const items = hudItems(
    hud,
    cut?.cutNo ?? null,
    (no) => t('sheet.tl.cutNo', { no }),
    hudDateText(new Date(), t('sheet.tl.days')),
  );
  const [w, h] = ratio.split('/').map((part) => Number(part.trim()));
  const aspect = w > 0 && h > 0 ? w / h : 16 / 9;
  return (
    <div
      ref={box}
      className="tl-monitor"
      data-role="preview-monitor"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={endPan}
      onPointerCancel={endPan}
    >
      {hud.show && <MonitorHud items={items.top} width={frameWidth} large={large} />}
      <div className="tl-monitor-stage">
        <div
          ref={frame}
          className="tl-monitor-frame"
          style={{ aspectRatio: `${aspect}`, width: `min(100cqw, calc(100cqh * ${aspect}))` }}
          data-cut-id={cut?.id ?? ''}
        >
          <MonitorContent
            cut={cut}
            zoom={view.zoom}
            pan={view.pan}
            showSafe={view.showSafe}
            showGrid={view.showGrid}
          />
        </div>
      </div>
      {hud.show && <MonitorHud items={items.bottom} width={frameWidth} large={large} />}
    </div>
  );
}
