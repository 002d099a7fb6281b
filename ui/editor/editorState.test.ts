import { describe, expect, it } from 'vitest';
import { activeLayerIdOf, currentPageOf, formatClockTime, slotPosition } from './editorState';
import { createPage, createProject } from '../model/records';

describe('editor state rules', () => {
  it('formats the clock as two-digit hours and minutes', () => {
    expect(formatClockTime(new Date(2024, 0, 1, 7, 5))).toBe('07:05');
    expect(formatClockTime(new Date(2024, 0, 1, 23, 59))).toBe('23:59');
  });

  it('falls back to the first page and the first layer for unknown ids', () => {
    const p = createProject('T', 24, '16:9');
    const pages = [p.sheet.pages[0], createPage(1)];
    const project = { ...p, sheet: { ...p.sheet, pages } };
    expect(currentPageOf(project, pages[1].id)).toBe(pages[1]);
    expect(currentPageOf(project, 'deleted')).toBe(pages[0]);
    const page = pages[0];
    expect(activeLayerIdOf(page, new Map([[page.id, 'gone']]))).toBe(page.layers[0].id);
    expect(slotPosition(project, 7)).toEqual({ pageId: pages[1].id, row: 2 });
    expect(slotPosition(project, 10)).toBeNull();
  });
});
