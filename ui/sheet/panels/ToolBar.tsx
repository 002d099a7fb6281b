// The vertical tool bar at the left of the sheet. It shows the session's tool settings and
// every control replaces them in their store; whoever reads the store draws again.

import { useRef, useState, type ReactNode } from 'react';
import type { Store } from '../../editor/store';
import { useStoreValue } from '../../editor/useStoreValue';
import { useT } from '../../i18n/useT';
import { brushOrder } from '../brushes';
import { fillToleranceLevels } from '../floodFill';
import { shapeKinds } from '../shapeGeometry';
import { ColorPicker } from './ColorPicker';
import { SizeField } from './SizeField';
import { brushIcons, shapeIcons, toolIcons, ToolIcon } from './toolIcons';
import {
  currentToolSize,
  currentToolSizePatch,
  withTools,
  type ToolPatch,
  type ToolSettings,
} from '../toolSettings';
import { useFlyout } from './useFlyout';
import './panels.css';

/** Properties of `ToolBar`. */
export interface ToolBarProps {
  tools: Store<ToolSettings>;
  onFit: () => void;
  onSample: (clientX: number, clientY: number) => string | null;
  rotationDeg?: number;
  onResetRotation: () => void;
}

/** One item of a flyout menu. */
interface FlyoutItem {
  key: string;
  icon: string;
  label: string;
  hint?: string;
  chosen: boolean;
  choose: () => void;
}

interface ToolButtonProps {
  title: string;
  icon: string;
  solid?: boolean;
  selected: boolean;
  onClick: () => void;
  flyout?: FlyoutItem[];
}

/** A tool button, with a flyout when it has items. */
function ToolButton({ title, icon, solid, selected, onClick, flyout }: ToolButtonProps) {
  const fly = useFlyout();
  const button = (
    <button
      type="button"
      className={selected ? 'tp-tool selected' : 'tp-tool'}
      title={title}
      aria-label={title}
      aria-pressed={selected}
      onClick={onClick}
      {...(flyout ? fly.buttonProps : {})}
    >
      <ToolIcon d={icon} solid={solid} />
      {flyout && <span className="tp-flymark" aria-hidden="true" />}
    </button>
  );
  if (!flyout) return button;
  return (
    <div ref={fly.anchor} className="tp-tool-anchor">
      {button}
      {fly.pos && (
        <div className="tp-flyout" role="menu" style={{ left: fly.pos.x, top: fly.pos.y }}>
          {flyout.map((item) => (
            <button
              key={item.key}
              type="button"
              role="menuitemradio"
              aria-checked={item.chosen}
              className={item.chosen ? 'tp-flyitem chosen' : 'tp-flyitem'}
              onClick={() => {
                item.choose();
                fly.close();
              }}
            >
              <ToolIcon d={item.icon} />
              <span className="tp-flylabel">{item.label}</span>
              {item.hint && <span className="tp-flyhint">{item.hint}</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

function Rule() {
  return <div className="tp-rule" role="separator" />;
}

/** The tool bar: tools, size, colour and view tools. */
export function ToolBar({ tools, onFit, onSample, rotationDeg = 0, onResetRotation }: ToolBarProps) {
  const t = useT();
  const [pickerAnchor, setPickerAnchor] = useState<{ x: number; y: number } | null>(null);
  const colourButton = useRef<HTMLButtonElement>(null);

  const settings = useStoreValue(tools, (x) => x);
  const change = (patch: ToolPatch) => tools.update((x) => withTools(x, patch));
  const apply = (patch: ToolPatch) => () => change(patch);
  const brushName = (id: string) => t(`sheet.brush.${id}`);
  const shapeName = (id: string) => t(`sheet.shape.${id}`);
  const tolName = (id: string) => t(`sheet.tol.${id}`);

  const groups: ReactNode[][] = [
    [
      <ToolButton
        key="brush"
        title={t('sheet.tool.brushTip', { name: brushName(settings.brushType) })}
        icon={brushIcons[settings.brushType]}
        selected={settings.tool === 'brush'}
        onClick={apply({ tool: 'brush' })}
        flyout={brushOrder.map((id) => ({
          key: id,
          icon: brushIcons[id],
          label: brushName(id),
          hint: 'B',
          chosen: settings.brushType === id,
          choose: apply({ tool: 'brush', brushType: id }),
        }))}
      />,
    ],
    [
      <ToolButton
        key="eraser"
        title={t('sheet.tool.eraser')}
        icon={toolIcons.eraser}
        selected={settings.tool === 'eraser'}
        onClick={apply({ tool: 'eraser' })}
      />,
      <ToolButton
        key="line"
        title={t('sheet.tool.line')}
        icon={toolIcons.line}
        selected={settings.tool === 'line'}
        onClick={apply({ tool: 'line' })}
      />,
      <ToolButton
        key="shape"
        title={t('sheet.tool.shapeTip', { name: shapeName(settings.shapeKind) })}
        icon={shapeIcons[settings.shapeKind]}
        selected={settings.tool === 'shape'}
        onClick={apply({ tool: 'shape' })}
        flyout={shapeKinds.map((kind) => ({
          key: kind,
          icon: shapeIcons[kind],
          label: t('sheet.tool.shapeItem', { name: shapeName(kind) }),
          hint: 'Q',
          chosen: settings.shapeKind === kind,
          choose: apply({ tool: 'shape', shapeKind: kind }),
        }))}
      />,
      <ToolButton
        key="fill"
        title={t('sheet.tool.fillTip', { level: tolName(settings.fillTolerance) })}
        icon={toolIcons.fill}
        selected={settings.tool === 'fill'}
        onClick={apply({ tool: 'fill' })}
        flyout={fillToleranceLevels.map((level) => ({
          key: level,
          icon: toolIcons.fill,
          label: t('sheet.tool.fillItem', { level: tolName(level) }),
          chosen: settings.fillTolerance === level,
          choose: apply({ tool: 'fill', fillTolerance: level }),
        }))}
      />,
      <ToolButton
        key="text"
        title={t('sheet.tool.text')}
        icon={toolIcons.text}
        selected={settings.tool === 'text'}
        onClick={apply({ tool: 'text' })}
      />,
      <ToolButton
        key="select"
        title={t('sheet.tool.select')}
        icon={toolIcons.select}
        solid
        selected={settings.tool === 'select'}
        onClick={apply({ tool: 'select' })}
      />,
    ],
    [
      <label key="size" className="tp-size" title={t('sheet.tool.sizeTip')}>
        <SizeField
          className="tp-size-field"
          value={currentToolSize(settings)}
          title={t('sheet.tool.sizeTip')}
          onSet={(size) => change(currentToolSizePatch(tools.getState(), size))}
        />
        <span className="tp-unit">px</span>
      </label>,
      <button
        key="colour"
        ref={colourButton}
        type="button"
        className="tp-tool tp-colour"
        title={t('sheet.tool.colorTip')}
        aria-label={t('sheet.tool.colorTip')}
        aria-expanded={pickerAnchor !== null}
        onClick={(e) => {
          if (pickerAnchor) {
            setPickerAnchor(null);
            return;
          }
          const r = e.currentTarget.getBoundingClientRect();
          setPickerAnchor({ x: r.right + 6, y: r.top });
        }}
      >
        <span className="tp-swatch16" style={{ backgroundColor: settings.penColor }} />
      </button>,
    ],
    [
      <ToolButton
        key="zoom"
        title={t(settings.zoomDir === 'in' ? 'sheet.tool.zoomInTip' : 'sheet.tool.zoomOutTip')}
        icon={settings.zoomDir === 'in' ? toolIcons.zoomIn : toolIcons.zoomOut}
        selected={settings.tool === 'zoom'}
        onClick={apply({ tool: 'zoom' })}
        flyout={(['in', 'out'] as const).map((dir) => ({
          key: dir,
          icon: dir === 'in' ? toolIcons.zoomIn : toolIcons.zoomOut,
          label: t(dir === 'in' ? 'sheet.tool.zoomIn' : 'sheet.tool.zoomOut'),
          hint: 'Z',
          chosen: settings.zoomDir === dir,
          choose: apply({ tool: 'zoom', zoomDir: dir }),
        }))}
      />,
      <ToolButton
        key="fit"
        title={t('sheet.tool.fit')}
        icon={toolIcons.fit}
        selected={false}
        onClick={onFit}
      />,
      <ToolButton
        key="rotate"
        title={t('sheet.tool.rotate')}
        icon={toolIcons.rotate}
        selected={settings.tool === 'rotate'}
        onClick={apply({ tool: 'rotate' })}
      />,
    ],
  ];

  return (
    <div className="tp-toolbar" role="toolbar" aria-orientation="vertical">
      {groups.map((group, i) => (
        <div key={i} className="tp-group">
          {i > 0 && <Rule />}
          {group}
        </div>
      ))}
      {rotationDeg !== 0 && (
        <button
          type="button"
          className="tp-angle"
          title={t('sheet.tool.resetRotation')}
          onClick={onResetRotation}
        >
          {`${rotationDeg}°`}
        </button>
      )}
      {pickerAnchor && (
        <ColorPicker
          value={settings.penColor}
          anchor={pickerAnchor}
          anchorEl={colourButton.current}
          sample={onSample}
          onChange={(colour) => change({ penColor: colour })}
          onClose={() => setPickerAnchor(null)}
        />
      )}
    </div>
  );
}
