// The vertical tool bar at the left of the sheet. Every control writes the drawing engine's
// tool fields directly and then calls `onChanged` so that the editor redraws.

import { useRef, useState, type ReactNode } from 'react';
import { useT } from '../../i18n/useT';
import { brushOrder } from '../brushes';
import { fillToleranceLevels } from '../floodFill';
import { shapeKinds } from '../shapeGeometry';
import { ColorPicker } from './ColorPicker';
import { SizeField } from './SizeField';
import { brushIcons, shapeIcons, toolIcons, ToolIcon } from './toolIcons';
import { currentToolSize, setCurrentToolSize, type ToolEngine } from './toolSize';
import { useFlyout } from './useFlyout';
import './panels.css';

/** Properties of `ToolBar`. */
export interface ToolBarProps {
  engine: ToolEngine;
  onChanged: () => void;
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
export function ToolBar({
  engine,
  onChanged,
  onFit,
  onSample,
  rotationDeg = 0,
  onResetRotation,
}: ToolBarProps) {
  const t = useT();
  const [pickerAnchor, setPickerAnchor] = useState<{ x: number; y: number } | null>(null);
  const colourButton = useRef<HTMLButtonElement>(null);

  const apply = (change: () => void) => () => {
    change();
    onChanged();
  };
  const brushName = (id: string) => t(`sheet.brush.${id}`);
  const shapeName = (id: string) => t(`sheet.shape.${id}`);
  const tolName = (id: string) => t(`sheet.tol.${id}`);

  const groups: ReactNode[][] = [
    [
      <ToolButton
        key="brush"
        title={t('sheet.tool.brushTip', { name: brushName(engine.brushType) })}
        icon={brushIcons[engine.brushType]}
        selected={engine.tool === 'brush'}
        onClick={apply(() => (engine.tool = 'brush'))}
        flyout={brushOrder.map((id) => ({
          key: id,
          icon: brushIcons[id],
          label: brushName(id),
          hint: 'B',
          chosen: engine.brushType === id,
          choose: apply(() => {
            engine.tool = 'brush';
            engine.brushType = id;
          }),
        }))}
      />,
    ],
    [
      <ToolButton
        key="eraser"
        title={t('sheet.tool.eraser')}
        icon={toolIcons.eraser}
        selected={engine.tool === 'eraser'}
        onClick={apply(() => (engine.tool = 'eraser'))}
      />,
      <ToolButton
        key="line"
        title={t('sheet.tool.line')}
        icon={toolIcons.line}
        selected={engine.tool === 'line'}
        onClick={apply(() => (engine.tool = 'line'))}
      />,
      <ToolButton
        key="shape"
        title={t('sheet.tool.shapeTip', { name: shapeName(engine.shapeKind) })}
        icon={shapeIcons[engine.shapeKind]}
        selected={engine.tool === 'shape'}
        onClick={apply(() => (engine.tool = 'shape'))}
        flyout={shapeKinds.map((kind) => ({
          key: kind,
          icon: shapeIcons[kind],
          label: t('sheet.tool.shapeItem', { name: shapeName(kind) }),
          hint: 'Q',
          chosen: engine.shapeKind === kind,
          choose: apply(() => {
            engine.tool = 'shape';
            engine.shapeKind = kind;
          }),
        }))}
      />,
      <ToolButton
        key="fill"
        title={t('sheet.tool.fillTip', { level: tolName(engine.fillTolerance) })}
        icon={toolIcons.fill}
        selected={engine.tool === 'fill'}
        onClick={apply(() => (engine.tool = 'fill'))}
        flyout={fillToleranceLevels.map((level) => ({
          key: level,
          icon: toolIcons.fill,
          label: t('sheet.tool.fillItem', { level: tolName(level) }),
          chosen: engine.fillTolerance === level,
          choose: apply(() => {
            engine.tool = 'fill';
            engine.fillTolerance = level;
          }),
        }))}
      />,
      <ToolButton
        key="text"
        title={t('sheet.tool.text')}
        icon={toolIcons.text}
        selected={engine.tool === 'text'}
        onClick={apply(() => (engine.tool = 'text'))}
      />,
      <ToolButton
        key="select"
        title={t('sheet.tool.select')}
        icon={toolIcons.select}
        solid
        selected={engine.tool === 'select'}
        onClick={apply(() => (engine.tool = 'select'))}
      />,
    ],
    [
      <label key="size" className="tp-size" title={t('sheet.tool.sizeTip')}>
        <SizeField
          className="tp-size-field"
          value={currentToolSize(engine)}
          title={t('sheet.tool.sizeTip')}
          onSet={(size) => {
            setCurrentToolSize(engine, size);
            onChanged();
          }}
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
        <span className="tp-swatch16" style={{ backgroundColor: engine.penColor }} />
      </button>,
    ],
    [
      <ToolButton
        key="zoom"
        title={t(engine.zoomDir === 'in' ? 'sheet.tool.zoomInTip' : 'sheet.tool.zoomOutTip')}
        icon={engine.zoomDir === 'in' ? toolIcons.zoomIn : toolIcons.zoomOut}
        selected={engine.tool === 'zoom'}
        onClick={apply(() => (engine.tool = 'zoom'))}
        flyout={(['in', 'out'] as const).map((dir) => ({
          key: dir,
          icon: dir === 'in' ? toolIcons.zoomIn : toolIcons.zoomOut,
          label: t(dir === 'in' ? 'sheet.tool.zoomIn' : 'sheet.tool.zoomOut'),
          hint: 'Z',
          chosen: engine.zoomDir === dir,
          choose: apply(() => {
            engine.tool = 'zoom';
            engine.zoomDir = dir;
          }),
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
        selected={engine.tool === 'rotate'}
        onClick={apply(() => (engine.tool = 'rotate'))}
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
          value={engine.penColor}
          anchor={pickerAnchor}
          anchorEl={colourButton.current}
          sample={onSample}
          onChange={(colour) => {
            engine.penColor = colour;
            onChanged();
          }}
          onClose={() => setPickerAnchor(null)}
        />
      )}
    </div>
  );
}
