import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import { setLanguage } from '../../i18n/language';
import { DrawingEngine, type EngineStore } from '../drawingEngine';
import { brushSizeOf } from '../toolSettings';
import { ShapeOptions } from './ShapeOptions';
import { ToolBar, type ToolBarProps } from './ToolBar';
import '../../style/theme.css';

beforeAll(() => setLanguage('en'));
afterEach(cleanup);

function newEngine() {
  return new DrawingEngine({} as EngineStore, { push: () => {} }, document.createElement('canvas'));
}

/** Renders the bar over the engine's tool settings, as the editor does. */
function mount(engine: DrawingEngine, over: Partial<ToolBarProps> = {}) {
  render(
    <div style={{ display: 'flex', height: 600 }}>
      <ToolBar
        tools={engine.tools}
        onFit={over.onFit ?? (() => {})}
        onSample={over.onSample ?? (() => null)}
        rotationDeg={over.rotationDeg}
        onResetRotation={over.onResetRotation ?? (() => {})}
      />
      <p>elsewhere</p>
    </div>,
  );
}

const button = (title: RegExp) => screen.getByRole('button', { name: title });

describe('ToolBar', () => {
  test('each tool button selects its tool and the bar shows it pressed', async () => {
    const engine = newEngine();
    mount(engine);
    const cases: [RegExp, string][] = [
      [/^Eraser \(E\)/, 'eraser'],
      [/^Line \(U\)/, 'line'],
      [/^Rectangle Tool \(Q\)/, 'shape'],
      [/^Fill \(G\)/, 'fill'],
      [/^Text \(T\)/, 'text'],
      [/^Select \(V\)/, 'select'],
      [/^Zoom In \(Z\)/, 'zoom'],
      [/^Rotate View/, 'rotate'],
      [/^Pen \(B\)/, 'brush'],
    ];
    for (const [title, tool] of cases) {
      await userEvent.click(button(title));
      expect(engine.tools.getState().tool).toBe(tool);
      expect(button(title).getAttribute('aria-pressed')).toBe('true');
    }
  });

  test('a right-click opens the shape flyout; choosing a kind selects the shape tool with it', async () => {
    const engine = newEngine();
    mount(engine);
    await userEvent.click(button(/^Rectangle Tool/), { button: 'right' });
    await userEvent.click(screen.getByRole('menuitemradio', { name: /Ellipse Tool/ }));
    expect(engine.tools.getState()).toMatchObject({ tool: 'shape', shapeKind: 'ellipse' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(button(/^Ellipse Tool \(Q\)/)).toBeTruthy();
  });

  test('holding the brush button opens its flyout; Escape or a press elsewhere closes it; a short press does not', async () => {
    const engine = newEngine();
    mount(engine);
    const box = button(/^Pen \(B\)/).getBoundingClientRect();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await commands.dispatchPointer([
      { type: 'mousePressed', ...at, waitMs: 100 },
      { type: 'mouseReleased', ...at, waitMs: 400 },
    ]);
    expect(screen.queryByRole('menu')).toBeNull();

    await commands.dispatchPointer([
      { type: 'mousePressed', ...at, waitMs: 450 },
      { type: 'mouseReleased', ...at },
    ]);
    const menu = screen.getByRole('menu');
    expect(menu.getBoundingClientRect().left).toBeCloseTo(box.right + 4, 0);
    expect(menu.getBoundingClientRect().top).toBeCloseTo(box.top, 0);
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();

    await userEvent.click(button(/^Pen \(B\)/), { button: 'right' });
    await userEvent.click(screen.getByRole('menuitemradio', { name: /G-Pen/ }));
    expect(engine.tools.getState()).toMatchObject({ tool: 'brush', brushType: 'gpen' });

    await userEvent.click(button(/^Fill \(G\)/), { button: 'right' });
    expect(
      screen.getByRole('menuitemradio', { name: 'Fill strength: Medium' }).getAttribute('aria-checked'),
    ).toBe('true');
    await userEvent.click(screen.getByText('elsewhere'));
    expect(screen.queryByRole('menu')).toBeNull();
  });

  test('the size field shows and sets the current tool size, clamped to 1..300', async () => {
    const engine = newEngine();
    mount(engine);
    const size = () => screen.getByRole('spinbutton', { name: /^Size \(px\)/ }) as HTMLInputElement;

    await userEvent.click(button(/^Text \(T\)/));
    expect(size().value).toBe('52');
    await userEvent.click(button(/^Eraser/));
    expect(size().value).toBe('24');
    await userEvent.click(size());
    await userEvent.fill(size(), '400');
    expect(engine.tools.getState().eraserSize).toBe(300);
    await userEvent.fill(size(), '0');
    expect(engine.tools.getState().eraserSize).toBe(300);
    await userEvent.keyboard('{Enter}');
    expect(size().value).toBe('300');

    await userEvent.click(button(/^Line/));
    expect(size().value).toBe('8');
    const box = size().getBoundingClientRect();
    const y = box.y + box.height / 2;
    await commands.dispatchPointer([
      { type: 'mousePressed', x: box.x + 5, y },
      { type: 'mouseMoved', x: box.x + 20, y },
      { type: 'mouseMoved', x: box.x + 35, y },
      { type: 'mouseReleased', x: box.x + 35, y },
    ]);
    expect(engine.tools.getState().brushSizes.pen).toBe(18);
    expect(engine.tools.getState().eraserSize).toBe(300);
    expect(document.activeElement).not.toBe(size());
  });

  test('the angle button shows a rotated view and resets it', async () => {
    const onResetRotation = vi.fn();
    const engine = newEngine();
    mount(engine, { rotationDeg: -30, onResetRotation });
    await userEvent.click(screen.getByRole('button', { name: '-30°' }));
    expect(onResetRotation).toHaveBeenCalledOnce();
    cleanup();
    mount(engine, { rotationDeg: 0 });
    expect(screen.queryByTitle('Reset rotation')).toBeNull();
  });

  test('the colour button opens the picker beside it, stores picked colours and closes on a second click', async () => {
    const engine = newEngine();
    mount(engine);
    const colour = button(/^Choose color/);
    await userEvent.click(colour);
    const picker = screen.getByRole('dialog');
    expect(picker.getBoundingClientRect().left).toBeCloseTo(colour.getBoundingClientRect().right + 6, 0);
    await userEvent.fill(screen.getByRole('textbox', { name: 'HEX' }), '#00FF00');
    expect(engine.tools.getState().penColor).toBe('#00ff00');
    await userEvent.click(colour);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('ShapeOptions', () => {
  test('Alt+click toggles a swatch to none and back to its last colour; picked colours are remembered', async () => {
    const engine = newEngine();
    engine.setTools({ shapeFill: '#E53935' });
    render(<ShapeOptions tools={engine.tools} onSample={() => null} />);
    const fill = screen.getByRole('button', { name: 'Fill' });
    await userEvent.click(fill, { modifiers: ['Alt'] });
    expect(engine.tools.getState().shapeFill).toBeNull();
    expect(fill.title).toBe('Fill: None — Click to choose a color / Alt+click to toggle None');
    await userEvent.click(fill, { modifiers: ['Alt'] });
    expect(engine.tools.getState().shapeFill).toBe('#E53935');

    await userEvent.click(fill);
    await userEvent.fill(screen.getByRole('textbox', { name: 'HEX' }), '#123456');
    expect(engine.tools.getState().shapeFill).toBe('#123456');
    await userEvent.click(fill);
    expect(screen.queryByRole('dialog')).toBeNull();
    await userEvent.click(fill, { modifiers: ['Alt'] });
    await userEvent.click(fill, { modifiers: ['Alt'] });
    expect(engine.tools.getState().shapeFill).toBe('#123456');

    const width = screen.getByRole('spinbutton', { name: 'Stroke Width' }) as HTMLInputElement;
    expect(width.value).toBe(String(brushSizeOf(engine.tools.getState())));
    await userEvent.click(width);
    await userEvent.fill(width, '999');
    expect(brushSizeOf(engine.tools.getState())).toBe(300);
  });
});
