// The layers tab: the current page's layers, top-most first, with visibility, name,
// opacity and order.

import { useRef, useState, type MouseEvent } from 'react';
import { useT } from '../../i18n/useT';
import type { Layer, Page } from '../../model/records';

/** Longest layer name the rename field takes. */
const layerNameMax = 40;

/** Properties of `LayersTab`. */
export interface LayersTabProps {
  page: Page;
  activeLayerId: string;
  onSelectLayer: (id: string) => void;
  onAddLayer: () => void;
  onDeleteLayer: (id: string) => void;
  onToggleVisible: (id: string) => void;
  onOpacity: (id: string, value: number) => void;
  onMoveLayer: (id: string, delta: 1 | -1) => void;
  onRenameLayer: (id: string, name: string) => void;
}

const keepFromRow = (e: MouseEvent) => e.stopPropagation();

/** A layer's name; a double-click renames it. */
function LayerName({ name, onRename }: { name: string; onRename: (name: string) => void }) {
  const t = useT();
  const [editing, setEditing] = useState(false);
  const cancelled = useRef(false);
  if (!editing) {
    return (
      <span
        className="tp-layer-name"
        title={t('sheet.panel.renameLayerTip')}
        onDoubleClick={() => {
          cancelled.current = false;
          setEditing(true);
        }}
      >
        {name}
      </span>
    );
  }
  return (
    <span className="tp-layer-name">
      <input
        type="text"
        autoFocus
        maxLength={layerNameMax}
        defaultValue={name}
        aria-label={t('sheet.panel.renameLayer')}
        onFocus={(e) => e.currentTarget.select()}
        onClick={keepFromRow}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.nativeEvent.isComposing) return;
          if (e.key === 'Escape') {
            cancelled.current = true;
            e.currentTarget.blur();
          } else if (e.key === 'Enter') e.currentTarget.blur();
        }}
        onBlur={(e) => {
          setEditing(false);
          const next = e.currentTarget.value.trim();
          if (!cancelled.current && next !== '' && next !== name) onRename(next);
        }}
      />
    </span>
  );
}

function EyeIcon({ open }: { open: boolean }) {
  return (
    <svg className="tp-icon" viewBox="0 0 16 16" aria-hidden="true">
      <path
        d={
          open
            ? 'M1.5 8S4 3.5 8 3.5 14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8zM8 10a2 2 0 1 0 0-4 2 2 0 0 0 0 4z'
            : 'M1.5 8S4 3.5 8 3.5 14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8zM2.5 13.5l11-11'
        }
      />
    </svg>
  );
}

/** One layer's row. */
function LayerRow({
  layer,
  index,
  count,
  active,
  props,
}: {
  layer: Layer;
  index: number;
  count: number;
  active: boolean;
  props: LayersTabProps;
}) {
  const t = useT();
  return (
    <div
      className={active ? 'tp-layer active' : 'tp-layer'}
      title={t('sheet.panel.layerSelectTip')}
      data-layer-id={layer.id}
      onClick={() => props.onSelectLayer(layer.id)}
    >
      <button
        type="button"
        className="tp-mini"
        aria-pressed={layer.visible}
        title={t(layer.visible ? 'sheet.panel.hide' : 'sheet.panel.show')}
        aria-label={t(layer.visible ? 'sheet.panel.hideLayer' : 'sheet.panel.showLayer', {
          name: layer.name,
        })}
        onClick={(e) => {
          e.stopPropagation();
          props.onToggleVisible(layer.id);
        }}
      >
        <EyeIcon open={layer.visible} />
      </button>
      <LayerName name={layer.name} onRename={(name) => props.onRenameLayer(layer.id, name)} />
      <input
        type="range"
        min={0}
        max={100}
        value={layer.opacity}
        aria-label={`${layer.name} %`}
        onClick={keepFromRow}
        onKeyDown={(e) => e.stopPropagation()}
        onChange={(e) => props.onOpacity(layer.id, Number(e.target.value))}
      />
      <span className="tp-layer-num">{layer.opacity}</span>
      <button
        type="button"
        className="tp-mini"
        title={t('sheet.panel.up')}
        aria-label={t('sheet.panel.layerUp')}
        disabled={index === count - 1}
        onClick={(e) => {
          e.stopPropagation();
          props.onMoveLayer(layer.id, 1);
        }}
      >
        ▲
      </button>
      <button
        type="button"
        className="tp-mini"
        title={t('sheet.panel.down')}
        aria-label={t('sheet.panel.layerDown')}
        disabled={index === 0}
        onClick={(e) => {
          e.stopPropagation();
          props.onMoveLayer(layer.id, -1);
        }}
      >
        ▼
      </button>
      <button
        type="button"
        className="tp-mini"
        title={t('sheet.panel.deleteLayer')}
        aria-label={t('sheet.panel.deleteLayer')}
        disabled={count === 1}
        onClick={(e) => {
          e.stopPropagation();
          props.onDeleteLayer(layer.id);
        }}
      >
        ×
      </button>
    </div>
  );
}

/** The layers of the current page and the add button. */
export function LayersTab(props: LayersTabProps) {
  const t = useT();
  const { page } = props;
  const count = page.layers.length;
  return (
    <>
      <div className="tp-cut-head">
        <span>{t('sheet.panel.layers')}</span>
        <span className="tp-stat">{t('sheet.pageShort', { n: page.index + 1 })}</span>
      </div>
      {page.layers
        .map((layer, index) => ({ layer, index }))
        .reverse()
        .map(({ layer, index }) => (
          <LayerRow
            key={layer.id}
            layer={layer}
            index={index}
            count={count}
            active={layer.id === props.activeLayerId}
            props={props}
          />
        ))}
      <button type="button" className="tp-btn" onClick={props.onAddLayer}>
        {t('sheet.panel.addLayer')}
      </button>
    </>
  );
}
