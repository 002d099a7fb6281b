// The right-hand panel of the sheet view with its tabs (cut, layers, pages), its width
// handle and its closed form. It only displays and calls back; the editor root changes the
// document.

import { useEffect, useRef, useState, type PointerEvent, type ReactNode } from 'react';
import { useT } from '../../i18n/useT';
import { CutTab, type CutTabProps, type RowOps } from './CutTab';
import { LayersTab } from './LayersTab';
import {
  clampPanelWidth,
  defaultPanelWidth,
  pageStorage,
  panelTabs,
  readPanelTab,
  readPanelWidth,
  storePanelTab,
  storePanelWidth,
  type PanelTab,
} from './panelPrefs';
import './panels.css';

export type { RowOps };

/** Properties of `SidePanel`: those of its cut tab, plus the layer list and the page strip. */
export interface SidePanelProps extends CutTabProps {
  open: boolean;
  onToggle: () => void;
  activeLayerId: string;
  onSelectLayer: (id: string) => void;
  onAddLayer: () => void;
  onDeleteLayer: (id: string) => void;
  onToggleVisible: (id: string) => void;
  onOpacity: (id: string, value: number) => void;
  onMoveLayer: (id: string, delta: 1 | -1) => void;
  onRenameLayer: (id: string, name: string) => void;
  pages: ReactNode;
}

const tabKeys: Record<PanelTab, string> = {
  cut: 'sheet.panel.tab.cut',
  layers: 'sheet.panel.tab.layers',
  pages: 'sheet.panel.tab.pages',
};

/** The side panel, open or closed. */
export function SidePanel(props: SidePanelProps) {
  const t = useT();
  const [tab, setTab] = useState<PanelTab>(() => readPanelTab(pageStorage()));
  const [width, setWidth] = useState(() => readPanelWidth(pageStorage(), window.innerWidth));
  const drag = useRef<{ id: number; x: number; width: number } | null>(null);

  const applyWidth = (w: number) => {
    const next = clampPanelWidth(w, window.innerWidth);
    setWidth(next);
    storePanelWidth(pageStorage(), next);
  };

  // A narrower window lowers the largest width the panel may have.
  useEffect(() => {
    const onResize = () => setWidth((w) => clampPanelWidth(w, window.innerWidth));
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  if (!props.open) {
    return (
      <button
        type="button"
        className="tp-panel-tab"
        title={t('sheet.panel.open')}
        aria-label={t('sheet.panel.open')}
        onClick={props.onToggle}
      >
        ‹
      </button>
    );
  }

  const resize = {
    onPointerDown(e: PointerEvent<HTMLDivElement>) {
      if (e.button !== 0) return;
      e.currentTarget.setPointerCapture(e.pointerId);
      drag.current = { id: e.pointerId, x: e.clientX, width };
    },
    onPointerMove(e: PointerEvent<HTMLDivElement>) {
      const d = drag.current;
      if (!d || d.id !== e.pointerId) return;
      applyWidth(d.width + (d.x - e.clientX));
    },
    onPointerUp(e: PointerEvent<HTMLDivElement>) {
      if (drag.current?.id === e.pointerId) drag.current = null;
    },
    onDoubleClick() {
      applyWidth(defaultPanelWidth);
    },
  };

  return (
    <aside className="tp-panel" style={{ width }}>
      <div
        className="tp-panel-resize"
        role="separator"
        aria-orientation="vertical"
        title={t('sheet.panel.resizeTip')}
        aria-label={t('sheet.panel.resizeTip')}
        {...resize}
        onPointerCancel={resize.onPointerUp}
      />
      <div className="tp-panel-head">
        <div className="tp-tabs" role="tablist">
          {panelTabs.map((id) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              onClick={() => {
                setTab(id);
                storePanelTab(pageStorage(), id);
              }}
            >
              {t(tabKeys[id])}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="tp-panel-close"
          title={t('sheet.panel.close')}
          aria-label={t('sheet.panel.close')}
          onClick={props.onToggle}
        >
          ›
        </button>
      </div>
      {tab === 'cut' && (
        <div className="tp-panel-body" role="tabpanel">
          <CutTab
            page={props.page}
            row={props.row}
            cut={props.cut}
            cutNo={props.cutNo}
            content={props.content}
            fps={props.fps}
            onField={props.onField}
            onPatch={props.onPatch}
            onLoadRefImage={props.onLoadRefImage}
            onExportPng={props.onExportPng}
            rowOps={props.rowOps}
          />
        </div>
      )}
      {tab === 'layers' && (
        <div className="tp-panel-body" role="tabpanel">
          <LayersTab {...props} />
        </div>
      )}
      {/* The strip stays mounted so its thumbnails are not drawn again on every visit. */}
      <div className="tp-panel-body" role="tabpanel" hidden={tab !== 'pages'}>
        {props.pages}
      </div>
    </aside>
  );
}
