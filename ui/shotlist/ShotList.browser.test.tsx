import { cleanup, render, screen, within } from '@testing-library/react';
import { act } from 'react';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { commands, page, userEvent } from 'vitest/browser';
import { setLanguage } from '../i18n/language';
import { setDurationMode } from '../model/durationMode';
import { context2d } from '../model/canvas';
import { pagePixelSize } from '../model/geometry';
import type { RowInk } from '../model/ink';
import { PageRasterStore } from '../model/rasterStore';
import { createCut, createProject, type Cut, type Project } from '../model/records';
import { ShotList, type ShotListProps } from './ShotList';
import { pictureCellPx } from './shotListModel';
import '../style/theme.css';

beforeAll(async () => {
  await page.viewport(1600, 900);
  await setLanguage('en');
});
afterEach(() => {
  cleanup();
  setDurationMode('frames');
});

function fixture(over: Partial<Project> = {}) {
  const project = createProject('list', 24, '16:9', 1);
  const p0 = project.sheet.pages[0].id;
  const cuts: Cut[] = [
    { ...createCut(p0, 0), start: 10, end: 33, take: 'T1' },
    { ...createCut(p0, 1), durationSec: 2, action: '<i>runs</i>' },
    { ...createCut(p0, 2), status: 'WIP' },
    { ...createCut('gone', 0) },
  ];
  Object.assign(project, { cuts, ...over });
  const store = new PageRasterStore(pagePixelSize(1));
  store.registerPage(
    p0,
    project.sheet.pages[0].layers.map((l) => l.id),
  );
  const inkRow: RowInk = {
    inkUsed: true,
    ink: { picture: true, scene: true, action: false, dialogue: false, dur: true },
  };
  return { project, store, cuts, rows: [inkRow, inkRow, inkRow, inkRow, inkRow] };
}

function defaults(f: ReturnType<typeof fixture>): ShotListProps {
  return {
    project: f.project,
    store: f.store,
    contentOf: (id) => (id === f.project.sheet.pages[0].id ? f.rows : null),
    selectedCutId: f.cuts[0].id,
    onSelect: vi.fn(),
    onOpen: vi.fn(),
    onField: vi.fn(),
    onPatch: vi.fn(),
    onToggleSound: vi.fn(),
    onExport: vi.fn(),
    onMove: vi.fn(),
  };
}

function mount(over: Partial<ShotListProps> = {}, projectOver: Partial<Project> = {}) {
  const f = fixture(projectOver);
  const props = { ...defaults(f), ...over };
  render(<ShotList {...props} />);
  return { ...f, props };
}

const bodyRows = () => screen.getAllByRole('row').slice(1);
const cellOf = (row: number, column: string) => {
  const headers = screen.getAllByRole('columnheader').map((h) => h.textContent);
  return bodyRows()[row].children[headers.indexOf(column)] as HTMLElement;
};
const fieldIn = (row: number, column: string) =>
  within(cellOf(row, column)).getByRole('textbox') as HTMLInputElement;

async function typeInto(el: HTMLElement, text: string) {
  await userEvent.fill(el, text);
  await userEvent.keyboard('{Enter}');
}

describe('ShotList', () => {
  test('lists the cuts of known pages with numbers, computed durations and the total', () => {
    mount();
    expect(bodyRows()).toHaveLength(3);
    expect(bodyRows().map((r) => r.className.includes('selected'))).toEqual([true, false, false]);
    expect(cellOf(2, 'CUT').textContent).toBe('003');
    expect(screen.getByText(/^4 cuts\s+Total 00:00:03:00 \(72 frames\)$/)).toBeTruthy();
    expect(cellOf(0, 'DURATION').textContent).toBe('00:00:01:00 (24f)');
    expect(fieldIn(1, 'DURATION').value).toBe('48');
    expect(fieldIn(2, 'DURATION').placeholder).toBe('✎');
    expect(fieldIn(2, 'SCENE').placeholder).toBe('✎ Handwritten only');
    expect(fieldIn(1, 'ACTION').value).toBe('<i>runs</i>');
    expect(document.querySelector('.sl-table i')).toBeNull();
    const thumb = cellOf(0, 'THUMB').querySelector('canvas') as HTMLCanvasElement;
    expect(thumb.width).toBe(112);

    act(() => setDurationMode('secf'));
    expect(cellOf(0, 'DURATION').textContent).toBe('1+0 (24f)');
    expect(fieldIn(1, 'DURATION').value).toBe('2+0');
  });

  test('frame fields read whole non-negative numbers, and an END before START is refused', async () => {
    const { props, cuts } = mount();
    await typeInto(fieldIn(0, 'START'), '');
    expect(props.onPatch).toHaveBeenLastCalledWith(cuts[0], { start: undefined });
    await typeInto(fieldIn(2, 'START'), '-5');
    expect(props.onPatch).toHaveBeenLastCalledWith(cuts[2], { start: 0 });
    await typeInto(fieldIn(2, 'STILL'), '12.7');
    expect(props.onPatch).toHaveBeenLastCalledWith(cuts[2], { still: 12 });
    expect(props.onPatch).toHaveBeenCalledTimes(3);

    await typeInto(fieldIn(0, 'END'), '9');
    await typeInto(fieldIn(0, 'START'), '40');
    expect(props.onPatch).toHaveBeenCalledTimes(3);
    expect(fieldIn(0, 'END').value).toBe('33');
    expect(fieldIn(0, 'START').value).toBe('10');
  });

  test('texts, takes and typed durations go to their callbacks; unreadable durations revert', async () => {
    const { props, cuts } = mount();
    await typeInto(fieldIn(0, 'TAKE'), '  T2 ');
    expect(props.onPatch).toHaveBeenLastCalledWith(cuts[0], { take: 'T2' });
    await typeInto(fieldIn(0, 'TAKE'), '   ');
    expect(props.onPatch).toHaveBeenLastCalledWith(cuts[0], { take: undefined });
    await typeInto(fieldIn(2, 'SCENE'), 'S3');
    expect(props.onField).toHaveBeenLastCalledWith(cuts[2], 'scene', 'S3');
    await typeInto(fieldIn(1, 'DURATION'), 'later');
    expect(props.onField).toHaveBeenCalledTimes(1);
    expect(fieldIn(1, 'DURATION').value).toBe('48');
    await typeInto(fieldIn(1, 'DURATION'), '72f');
    expect(props.onField).toHaveBeenLastCalledWith(cuts[1], 'dur', '72f');
  });

  test('status, PNG and thumbnail act without selecting the wrong thing', async () => {
    const { props, cuts } = mount();
    await userEvent.selectOptions(within(cellOf(1, 'STATUS')).getByRole('combobox'), 'OK');
    expect(props.onPatch).toHaveBeenCalledExactlyOnceWith(cuts[1], { status: 'OK' });
    expect(props.onSelect).not.toHaveBeenCalled();

    const png = within(cellOf(1, 'THUMB')).getByRole('button', { name: 'PNG' });
    await userEvent.dblClick(png);
    expect(props.onExport).toHaveBeenCalledWith(cuts[1], 2);
    expect(props.onOpen).not.toHaveBeenCalled();
    expect(props.onSelect).not.toHaveBeenCalled();

    await userEvent.dblClick(cellOf(1, 'THUMB').querySelector('canvas')!);
    expect(props.onOpen).toHaveBeenCalledWith(cuts[1]);
    await userEvent.click(cellOf(2, 'CUT'));
    expect(props.onSelect).toHaveBeenLastCalledWith(cuts[2]);
  });

  test('the SOUND column sits between DIALOGUE and NOTES only while shown', async () => {
    const { props } = mount();
    expect(screen.queryByRole('columnheader', { name: 'SOUND' })).toBeNull();
    await userEvent.click(screen.getByRole('checkbox', { name: 'Show SOUND column' }));
    expect(props.onToggleSound).toHaveBeenCalledExactlyOnceWith(true);
    cleanup();
    const shown = mount({}, { showSound: true });
    const headers = screen.getAllByRole('columnheader').map((h) => h.textContent);
    expect(headers.slice(headers.indexOf('DIALOGUE'), headers.indexOf('DIALOGUE') + 3)).toEqual([
      'DIALOGUE',
      'SOUND',
      'NOTES',
    ]);
    await typeInto(fieldIn(0, 'SOUND'), ' rain ');
    expect(shown.props.onPatch).toHaveBeenLastCalledWith(shown.cuts[0], { sound: 'rain' });
  });

  test('dragging a grip by 5 px or more moves the cut onto the row under the pointer', async () => {
    const { props } = mount();
    const grip = (i: number) => bodyRows()[i].querySelector('.sl-grip')!.getBoundingClientRect();
    const g = grip(2);
    const x = g.x + g.width / 2;
    const y = g.y + g.height / 2;
    await commands.dispatchPointer([
      { type: 'mousePressed', x, y },
      { type: 'mouseMoved', x, y: y - 4 },
      { type: 'mouseReleased', x, y: y - 4 },
    ]);
    expect(props.onMove).not.toHaveBeenCalled();

    const target = bodyRows()[0].getBoundingClientRect();
    await commands.dispatchPointer([
      { type: 'mousePressed', x, y },
      { type: 'mouseMoved', x, y: y - 10 },
      { type: 'mouseMoved', x, y: target.y + 5 },
    ]);
    expect(bodyRows()[2].className).toContain('dragging');
    expect(bodyRows()[0].className).toContain('drop-target');
    await commands.dispatchPointer([{ type: 'mouseReleased', x, y: target.y + 5 }]);
    expect(props.onMove).toHaveBeenCalledExactlyOnceWith(2, 0);
    expect(bodyRows()[2].className).not.toContain('dragging');
  });

  test('a thumbnail shows the ink of its own picture cell, from the mips', async () => {
    const f = fixture();
    const pageRec = f.project.sheet.pages[0];
    const cell = pictureCellPx('16:9', 1, 0);
    const layer = await f.store.getLayerCanvas(pageRec.id, pageRec.layers[0].id);
    const ctx = context2d(layer);
    ctx.fillStyle = '#000000';
    ctx.fillRect(cell.x, cell.y, cell.w, cell.h);
    f.store.markDirty(pageRec.id, pageRec.layers[0].id, cell);
    render(<ShotList {...defaults(f)} />);
    const pixel = (row: number) => {
      const canvas = cellOf(row, 'THUMB').querySelector('canvas') as HTMLCanvasElement;
      return [...canvas.getContext('2d')!.getImageData(56, 30, 1, 1).data];
    };
    await vi.waitFor(() => expect(pixel(0)).toEqual([0, 0, 0, 255]));
    expect(pixel(1)).toEqual([248, 248, 244, 255]);
  });

  test('without cuts it says so', () => {
    mount({}, { cuts: [] });
    expect(screen.getByText('No cuts yet')).toBeTruthy();
    expect(screen.getByText(/^0 cuts\s+Total 00:00:00:00 \(0 frames\)$/)).toBeTruthy();
  });
});
