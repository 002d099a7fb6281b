// The pages tab's strip of page thumbnails, drawn from the layers' 1/8 mips so that thin
// lines stay visible (`maxAlphaDownscale`). A thumbnail is drawn while it is on screen: the
// strip stays mounted in its hidden tab, and a project opening or a stroke on another page
// then costs no reductions until the strip is looked at.

import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type RefObject } from 'react';
import { useT } from '../../i18n/useT';
import { context2d, createCanvas } from '../../model/canvas';
import { framePacer } from '../../model/pixelWorkers';
import type { PageRasterStore } from '../../model/rasterStore';
import { rowsPerPage, type Page, type Project } from '../../model/records';
import { MaxAlphaReduction } from '../thumbnail';
import './panels.css';

/** Width of a page thumbnail in px. */
export const pageThumbWidth = 48;
/** Paper colour of the thumbnails. */
const paper = '#fdfdfb';

/** The raster-store methods the strip reads. */
export type StripStore = Pick<
  PageRasterStore,
  'subscribe' | 'getVersion' | 'shownMip' | 'pagePx' | 'mipSize' | 'revision'
>;

/** Quiet time after the last change of a page before its thumbnail is drawn again. */
const thumbRedrawDelayMs = 150;

/** Properties of `PageStrip`. */
export interface PageStripProps {
  store: StripStore;
  project: Project;
  currentPageId: string;
  usedCount: number;
  onSelect: (pageId: string) => void;
  onAdd: () => void;
  onDelete: (pageId: string) => void;
}

// Reducing a layer's mip costs the page several milliseconds (and far more under load); the
// thumbnails take turns, a band of a mip's rows at a time, a few bands between two frames, so
// that a strip of many pages drawn at once (a project just opened, its pages arriving) never
// holds the page for long.
const pace = framePacer();
let reductions: Promise<void> = Promise.resolve();
// Rows of a mip read and reduced in one turn.
const thumbBandRows = 96;
function reductionTurn(): Promise<void> {
  const turn = reductions.then(pace);
  reductions = turn;
  return turn;
}

/** Height of a page thumbnail for a page of that pixel size. */
export function pageThumbHeight(pagePx: { w: number; h: number }): number {
  return Math.round((pageThumbWidth * pagePx.h) / pagePx.w);
}

interface PageThumbProps {
  store: StripStore;
  page: Page;
  active: boolean;
  deletable: boolean;
  onSelect: () => void;
  onDelete: () => void;
}

// Whether the element is on screen (its tab shown, scrolled into view); true where that
// cannot be told.
function useOnScreen(ref: RefObject<HTMLElement | null>): boolean {
  const observable = typeof IntersectionObserver !== 'undefined';
  const [onScreen, setOnScreen] = useState(!observable);
  useEffect(() => {
    const element = ref.current;
    if (!element || !observable) return;
    const observer = new IntersectionObserver((entries) =>
      setOnScreen(entries[entries.length - 1].isIntersecting),
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, observable]);
  return onScreen;
}

/** One page's thumbnail with its label and delete button. */
function PageThumb({ store, page, active, deletable, onSelect, onDelete }: PageThumbProps) {
  const t = useT();
  const canvas = useRef<HTMLCanvasElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  // Only a change of this page draws its thumbnail again.
  const revision = useSyncExternalStore(subscribe, () => store.revision(page.id));
  const w = pageThumbWidth;
  const h = pageThumbHeight(store.pagePx);
  const n = page.index + 1;
  const onScreen = useOnScreen(root);

  // Each layer's reduced picture, kept until the page's pixels change.
  const reduced = useRef(new Map<string, { revision: number; picture: HTMLCanvasElement }>());
  const drawnRevision = useRef<number | null>(null);
  useEffect(() => {
    if (!onScreen) return;
    let dropped = false;
    const draw = async () => {
      for (const layer of page.layers) {
        const kept = reduced.current.get(layer.id);
        if (!layer.visible || kept?.revision === revision) continue;
        // Only the part of the mip with ink is read; the rest of the thumbnail stays clear.
        const { canvas: mip, x, y } = store.shownMip(page.id, layer.id);
        const [mw, mh] = [mip.width, mip.height];
        const reduction = new MaxAlphaReduction(store.mipSize.w, store.mipSize.h, w, h);
        for (let top = 0; top < mh; top += thumbBandRows) {
          await reductionTurn();
          if (dropped) return;
          const rows = Math.min(thumbBandRows, mh - top);
          reduction.add(context2d(mip).getImageData(0, top, mw, rows), y + top, x);
        }
        const picture = kept?.picture ?? createCanvas(w, h);
        context2d(picture).putImageData(new ImageData(reduction.out, w, h), 0, 0);
        reduced.current.set(layer.id, { revision, picture });
      }
      const ctx = canvas.current?.getContext('2d');
      if (!ctx) return;
      drawnRevision.current = revision;
      ctx.globalAlpha = 1;
      ctx.fillStyle = paper;
      ctx.fillRect(0, 0, w, h);
      for (const layer of page.layers) {
        const kept = reduced.current.get(layer.id);
        if (!layer.visible || !kept) continue;
        ctx.globalAlpha = layer.opacity / 100;
        ctx.drawImage(kept.picture, 0, 0);
      }
      ctx.globalAlpha = 1;
    };
    // The first picture at once; while the page changes (a stroke under way) only after a pause.
    const timer =
      drawnRevision.current === null || drawnRevision.current === revision
        ? void draw()
        : setTimeout(() => void draw(), thumbRedrawDelayMs);
    return () => {
      dropped = true;
      clearTimeout(timer);
    };
  }, [store, page, revision, w, h, onScreen]);

  useEffect(() => {
    if (active) root.current?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [active]);

  return (
    <div
      ref={root}
      className={active ? 'tp-thumb active' : 'tp-thumb'}
      role="button"
      tabIndex={0}
      aria-label={t('sheet.strip.page', { n })}
      aria-current={active ? 'page' : undefined}
      onClick={onSelect}
      onKeyDown={(e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        e.stopPropagation();
        onSelect();
      }}
    >
      <canvas ref={canvas} width={w} height={h} style={{ width: w, height: h }} />
      <span className="tp-thumb-label">{t('sheet.pageShort', { n })}</span>
      {deletable && (
        <button
          type="button"
          className="tp-thumb-del"
          title={t('sheet.strip.deletePage')}
          aria-label={t('sheet.strip.deletePageAria', { n })}
          onClick={(e) => {
            e.stopPropagation();
            onDelete();
          }}
        >
          ×
        </button>
      )}
    </div>
  );
}

/** The info line, the add button and one thumbnail per page. */
export function PageStrip({
  store,
  project,
  currentPageId,
  usedCount,
  onSelect,
  onAdd,
  onDelete,
}: PageStripProps) {
  const t = useT();
  const pages = project.sheet.pages;
  return (
    <div className="tp-strip">
      <div className="tp-strip-info" title={t('sheet.strip.infoTip')}>
        {t('sheet.strip.info', { count: usedCount, rows: pages.length * rowsPerPage })}
      </div>
      <button
        type="button"
        className="tp-btn"
        title={t('sheet.strip.addPageTip')}
        aria-label={t('sheet.strip.addPage')}
        onClick={onAdd}
      >
        +
      </button>
      <div className="tp-thumbs">
        {pages.map((page) => (
          <PageThumb
            key={page.id}
            store={store}
            page={page}
            active={page.id === currentPageId}
            deletable={pages.length > 1}
            onSelect={() => onSelect(page.id)}
            onDelete={() => onDelete(page.id)}
          />
        ))}
      </div>
    </div>
  );
}
