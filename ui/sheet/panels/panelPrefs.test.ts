import { describe, expect, test } from 'vitest';
import { readSizeText } from './toolSize';
import {
  brushSizeOf,
  currentToolSize,
  currentToolSizePatch,
  defaultToolSettings,
  withTools,
  type ToolSettings,
} from '../toolSettings';
import {
  clampPanelWidth,
  panelTabKey,
  panelWidthKey,
  readPanelTab,
  readPanelWidth,
  storePanelTab,
  storePanelWidth,
  type PanelStorage,
} from './panelPrefs';

function memory(entries: Record<string, string> = {}): PanelStorage & { data: Record<string, string> } {
  const data = { ...entries };
  return { data, getItem: (k) => data[k] ?? null, setItem: (k, v) => void (data[k] = v) };
}

const broken: PanelStorage = {
  getItem: () => {
    throw new Error('denied');
  },
  setItem: () => {
    throw new Error('denied');
  },
};

describe('side panel preferences', () => {
  test.each([
    ['900', 1200, 600],
    ['150', 1200, 236],
    ['300', 1200, 300],
    ['300.6', 1200, 301],
    ['abc', 1200, 236],
    ['', 1200, 236],
    ['900', 2000, 720],
    ['500', 400, 220],
  ])('a stored width of %j in a window %d px wide opens at %d', (stored, win, expected) => {
    expect(readPanelWidth(memory({ [panelWidthKey]: stored }), win)).toBe(expected);
  });

  test('missing or unreadable storage gives the defaults and writing to it is harmless', () => {
    expect(readPanelWidth(null, 1200)).toBe(236);
    expect(readPanelWidth(broken, 1200)).toBe(236);
    expect(readPanelTab(broken)).toBe('cut');
    expect(() => storePanelTab(broken, 'layers')).not.toThrow();
    expect(() => storePanelWidth(broken, 300)).not.toThrow();
  });

  test('the tab is stored and read back; an unknown stored tab gives "cut"', () => {
    const s = memory();
    storePanelTab(s, 'pages');
    expect(s.data[panelTabKey]).toBe('pages');
    expect(readPanelTab(s)).toBe('pages');
    expect(readPanelTab(memory({ [panelTabKey]: 'history' }))).toBe('cut');
  });

  test('widths are clamped between 220 and half the window, at most 720', () => {
    expect(clampPanelWidth(100, 1200)).toBe(220);
    expect(clampPanelWidth(650.4, 1200)).toBe(600);
    expect(clampPanelWidth(400.4, 1200)).toBe(400);
  });
});

describe('tool sizes', () => {
  test('each tool shows and sets its own size, clamped to 1..300', () => {
    const set = (s: ToolSettings, size: number) => withTools(s, currentToolSizePatch(s, size));
    let e = withTools(defaultToolSettings(), { tool: 'eraser', brushSize: 8, eraserSize: 24, textSize: 52 });
    expect(currentToolSize(e)).toBe(24);
    e = set(e, 999);
    expect(e.eraserSize).toBe(300);
    e = withTools(e, { tool: 'text' });
    expect(currentToolSize(e)).toBe(52);
    e = set(e, 0.2);
    expect(e.textSize).toBe(1);
    e = set(withTools(e, { tool: 'line' }), 12.5);
    expect([brushSizeOf(e), e.eraserSize, e.textSize]).toEqual([13, 300, 1]);
  });

  test.each([
    ['12', 12],
    ['400', 300],
    ['0', null],
    ['-3', null],
    ['', null],
    ['abc', null],
    ['Infinity', null],
  ])('a typed size %j gives %j', (text, expected) => {
    expect(readSizeText(text)).toBe(expected);
  });
});
