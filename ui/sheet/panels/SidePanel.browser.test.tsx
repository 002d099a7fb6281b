import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { commands, page, userEvent } from 'vitest/browser';
import { setLanguage } from '../../i18n/language';
import { context2d } from '../../model/canvas';
import { pagePixelSize } from '../../model/geometry';
import type { RowInk } from '../../model/ink';
import { PageRasterStore } from '../../model/rasterStore';
import { createCut, createLayer, createProject, type Cut, type Page } from '../../model/records';
import { PageStrip } from './PageStrip';
import { panelTabKey, panelWidthKey } from './panelPrefs';
import { SidePanel, type SidePanelProps } from './SidePanel';
import '../../style/theme.css';

beforeAll(async () => {
  await page.viewport(1200, 800);
  await setLanguage('en');
});
beforeEach(() => localStorage.clear());
afterEach(cleanup);

function pageWith(names: string[]): Page {
  return { id: 'p1', index: 1, layers: names.map((n) => ({ ...createLayer(n), id: n })) };
}

const noInk: RowInk = {
  inkUsed: true,
  ink: { picture: true, scene: true, action: false, dialogue: false, dur: false },
};

function props(over: Partial<SidePanelProps> = {}): SidePanelProps {
  return {
    open: true,
    onToggle: vi.fn(),
    page: pageWith(['Layer 1']),
    row: null,
    fps: 24,
    onField: vi.fn(),
    onPatch: vi.fn(),
    onLoadRefImage: vi.fn(),
    activeLayerId: 'Layer 1',
    onSelectLayer: vi.fn(),
    onAddLayer: vi.fn(),
    onDeleteLayer: vi.fn(),
    onToggleVisible: vi.fn(),
    onOpacity: vi.fn(),
    onMoveLayer: vi.fn(),
    onRenameLayer: vi.fn(),
    pages: <p>strip</p>,
    ...over,
  };
}

describe('SidePanel frame', () => {
  test('the chosen tab and the dragged width are remembered; a double-click resets the width', async () => {
    render(<SidePanel {...props()} />);
    await userEvent.click(screen.getByRole('tab', { name: 'Layers' }));
    expect(localStorage.getItem(panelTabKey)).toBe('layers');
    const panel = () => document.querySelector('.tp-panel') as HTMLElement;
    expect(panel().getBoundingClientRect().width).toBe(236);

    const strip = screen.getByRole('separator', { name: /^Drag to resize/ }).getBoundingClientRect();
    const x = strip.x + 3;
    const y = strip.y + 40;
    await commands.dispatchPointer([
      { type: 'mousePressed', x, y },
      { type: 'mouseMoved', x: x - 20, y },
      { type: 'mouseMoved', x: x - 30, y },
      { type: 'mouseReleased', x: x - 30, y },
    ]);
    expect(panel().getBoundingClientRect().width).toBe(266);
    expect(localStorage.getItem(panelWidthKey)).toBe('266');
    cleanup();

    render(<SidePanel {...props()} />);
    expect(screen.getByRole('tab', { name: 'Layers' }).getAttribute('aria-selected')).toBe('true');
    expect(panel().getBoundingClientRect().width).toBe(266);
    await userEvent.dblClick(screen.getByRole('separator', { name: /^Drag to resize/ }));
    expect(localStorage.getItem(panelWidthKey)).toBe('236');

    localStorage.setItem(panelWidthKey, '900');
    cleanup();
    render(<SidePanel {...props()} />);
    expect(panel().getBoundingClientRect().width).toBe(600);
  });

  test('closed, only the opening tab is shown', async () => {
    const p = props({ open: false });
    render(<SidePanel {...p} />);
    expect(screen.queryByRole('tablist')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Open right panel' }));
    expect(p.onToggle).toHaveBeenCalledOnce();
  });

  test('the pages content stays mounted while another tab is shown', async () => {
    render(<SidePanel {...props({ pages: <canvas data-testid="strip" /> })} />);
    const strip = screen.getByTestId('strip');
    await userEvent.click(screen.getByRole('tab', { name: 'Pages' }));
    await userEvent.click(screen.getByRole('tab', { name: 'Cut' }));
    expect(screen.getByTestId('strip')).toBe(strip);
  });
});

describe('cut tab', () => {
  test('without a row it asks for one', () => {
    render(<SidePanel {...props()} />);
    expect(screen.getByText('Click a row on the sheet to see its cut fields')).toBeTruthy();
  });

  test('shows the cut, commits texts and readable durations only, and offers the row operations', async () => {
    const cut: Cut = {
      ...createCut('p1', 2),
      scene: '<b>12</b>',
      start: 10,
      end: 33,
      refImage: 'data:image/png;base64,AA==',
    };
    const rowOps = {
      canUp: true,
      canDown: false,
      isEmpty: false,
      onMove: vi.fn(),
      onInsertEmpty: vi.fn(),
      onRemoveEmpty: vi.fn(),
    };
    const p = props({ row: 2, cut, cutNo: 7, content: noInk, rowOps });
    render(<SidePanel {...p} />);
    expect(screen.getByText('007')).toBeTruthy();
    expect(screen.getByText('Page 2, row 3')).toBeTruthy();
    expect(screen.getByDisplayValue('<b>12</b>')).toBeTruthy();
    expect(document.querySelector('b')).toBeNull();
    expect(screen.getAllByText('✎ Handwritten')).toHaveLength(1);
    expect(screen.getByText('24f / 1.00s (START/END)')).toBeTruthy();

    await userEvent.fill(screen.getByRole('textbox', { name: /^Action/ }), 'runs');
    await userEvent.keyboard('{Enter}');
    expect(p.onField).toHaveBeenCalledExactlyOnceWith('action', 'runs');

    const dur = screen.getByRole('textbox', { name: /^Duration/ });
    await userEvent.fill(dur, 'soon');
    await userEvent.keyboard('{Enter}');
    expect(p.onField).toHaveBeenCalledTimes(1);
    await userEvent.fill(dur, '3+12');
    await userEvent.keyboard('{Enter}');
    expect(p.onField).toHaveBeenLastCalledWith('dur', '3+12');

    expect(screen.getByRole('button', { name: '50' }).getAttribute('aria-pressed')).toBe('true');
    await userEvent.click(screen.getByRole('button', { name: '20' }));
    expect(p.onPatch).toHaveBeenLastCalledWith({ refOpacity: 20 });
    await userEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(p.onPatch).toHaveBeenLastCalledWith({ refImage: undefined, refOpacity: undefined });

    expect((screen.getByRole('button', { name: 'Down 1 row' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Remove empty row' }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    await userEvent.click(screen.getByRole('button', { name: 'Up 1 row' }));
    expect(rowOps.onMove).toHaveBeenCalledExactlyOnceWith(-1);
  });

  test('an empty row shows a dash and a chosen image file arrives as a data URL with its name', async () => {
    const p = props({ row: 0 });
    render(<SidePanel {...p} />);
    expect(screen.getByText('—')).toBeTruthy();
    expect(screen.getByText('Page 2, row 1 · Empty row')).toBeTruthy();
    const file = new File([new Uint8Array([137, 80, 78, 71])], 'ref.png', { type: 'image/png' });
    await userEvent.upload(screen.getByTestId('ref-chooser'), file);
    await vi.waitFor(() =>
      expect(p.onLoadRefImage).toHaveBeenCalledExactlyOnceWith('data:image/png;base64,iVBORw==', 'ref.png'),
    );
    expect((screen.getByTestId('ref-chooser') as HTMLInputElement).value).toBe('');
  });
});

describe('layers tab', () => {
  test('lists the top layer first, disables impossible moves and renames only to a new, non-blank name', async () => {
    localStorage.setItem(panelTabKey, 'layers');
    const p = props({ page: pageWith(['Ground', 'Ink']), activeLayerId: 'Ground' });
    render(<SidePanel {...p} />);
    const ups = screen.getAllByRole('button', { name: 'Move layer up' }) as HTMLButtonElement[];
    const downs = screen.getAllByRole('button', { name: 'Move layer down' }) as HTMLButtonElement[];
    expect(ups.map((b) => b.disabled)).toEqual([true, false]);
    expect(downs.map((b) => b.disabled)).toEqual([false, true]);
    await userEvent.click(ups[1]);
    expect(p.onMoveLayer).toHaveBeenCalledExactlyOnceWith('Ground', 1);
    await userEvent.click(screen.getByRole('button', { name: 'Hide Ink' }));
    expect(p.onToggleVisible).toHaveBeenCalledExactlyOnceWith('Ink');
    expect(p.onSelectLayer).not.toHaveBeenCalled();

    const rename = async (keys: string) => {
      await userEvent.dblClick(screen.getByText('Ink'));
      const input = screen.getByRole('textbox', { name: 'Layer name' });
      await userEvent.fill(input, keys);
    };
    await rename('   ');
    await userEvent.keyboard('{Enter}');
    await rename('Ink');
    await userEvent.keyboard('{Enter}');
    await rename('Sky');
    await userEvent.keyboard('{Escape}');
    expect(p.onRenameLayer).not.toHaveBeenCalled();
    await rename('  Sky ');
    await userEvent.keyboard('{Enter}');
    expect(p.onRenameLayer).toHaveBeenCalledExactlyOnceWith('Ink', 'Sky');
  });

  test('the only layer cannot be deleted', () => {
    localStorage.setItem(panelTabKey, 'layers');
    render(<SidePanel {...props()} />);
    expect((screen.getByRole('button', { name: 'Delete layer' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('PageStrip', () => {
  test('keeps a thin pen line visible in the 48-pixel thumbnail', async () => {
    const project = createProject('strip', 24, '16:9', 8);
    const [page] = project.sheet.pages;
    const store = new PageRasterStore(pagePixelSize(8));
    store.registerPage(
      page.id,
      page.layers.map((l) => l.id),
    );
    const ink = await store.getLayerCanvas(page.id, page.layers[0].id);
    const ctx = context2d(ink);
    ctx.fillStyle = '#000000';
    ctx.fillRect(2000, 1000, 4, 4000);
    store.markDirty(page.id, page.layers[0].id, { x: 2000, y: 1000, w: 4, h: 4000 });
    render(
      <PageStrip
        store={store}
        project={project}
        currentPageId={page.id}
        usedCount={1}
        onSelect={() => {}}
        onAdd={() => {}}
        onDelete={() => {}}
      />,
    );
    const thumb = screen.getByRole('button', { name: 'Page 1' }).querySelector('canvas') as HTMLCanvasElement;
    const row = () => [...thumb.getContext('2d')!.getImageData(0, 30, 48, 1).data];
    await expect.poll(() => row()[3]).toBe(255);
    const darkest = Math.min(...row().filter((_, i) => i % 4 === 0));
    expect(darkest).toBeLessThan(160);
  });

  test('draws a thumbnail once it is on screen, not while its tab is hidden', async () => {
    const project = createProject('strip', 24, '16:9', 1);
    const [page] = project.sheet.pages;
    const store = new PageRasterStore(pagePixelSize(1));
    store.registerPage(
      page.id,
      page.layers.map((l) => l.id),
    );
    const strip = (
      <PageStrip
        store={store}
        project={project}
        currentPageId={page.id}
        usedCount={0}
        onSelect={() => {}}
        onAdd={() => {}}
        onDelete={() => {}}
      />
    );
    const { rerender } = render(<div hidden>{strip}</div>);
    const thumb = screen.getByRole('button', { name: 'Page 1', hidden: true }).querySelector('canvas')!;
    const alpha = () => thumb.getContext('2d')!.getImageData(5, 5, 1, 1).data[3];
    for (let i = 0; i < 10; i++) await new Promise(requestAnimationFrame);
    expect(alpha()).toBe(0);
    rerender(<div>{strip}</div>);
    await expect.poll(alpha).toBe(255);
  });

  test('counts used rows, draws each page from its mips and selects or deletes pages', async () => {
    const project = createProject('strip', 24, '16:9', 1);
    const second = { id: 'second', index: 1, layers: [createLayer('Layer 1')] };
    project.sheet.pages.push(second);
    const store = new PageRasterStore(pagePixelSize(1));
    for (const page of project.sheet.pages)
      store.registerPage(
        page.id,
        page.layers.map((l) => l.id),
      );
    const ink = await store.getLayerCanvas(second.id, second.layers[0].id);
    const ctx = context2d(ink);
    ctx.fillStyle = '#000000';
    ctx.fillRect(0, 0, 300, 420);
    store.markDirty(second.id, second.layers[0].id, { x: 0, y: 0, w: 300, h: 420 });

    const onSelect = vi.fn();
    const onDelete = vi.fn();
    render(
      <PageStrip
        store={store}
        project={project}
        currentPageId={second.id}
        usedCount={3}
        onSelect={onSelect}
        onAdd={() => {}}
        onDelete={onDelete}
      />,
    );
    expect(screen.getByText('3 cuts / 10 rows')).toBeTruthy();
    const thumbs = screen.getAllByRole('button', { name: /^Page \d$/ });
    expect(thumbs[1].getAttribute('aria-current')).toBe('page');
    const pixel = (i: number, x: number, y: number) => [
      ...(thumbs[i].querySelector('canvas') as HTMLCanvasElement).getContext('2d')!.getImageData(x, y, 1, 1)
        .data,
    ];
    const canvas = thumbs[0].querySelector('canvas') as HTMLCanvasElement;
    expect([canvas.width, canvas.height]).toEqual([48, 68]);
    // Thumbnails take turns between frames.
    await expect.poll(() => pixel(0, 5, 5)).toEqual([253, 253, 251, 255]);
    await expect.poll(() => pixel(1, 5, 5)).toEqual([0, 0, 0, 255]);
    expect(pixel(1, 40, 60)).toEqual([253, 253, 251, 255]);

    await userEvent.click(screen.getByRole('button', { name: 'Delete page 1' }), { force: true });
    expect(onDelete).toHaveBeenCalledExactlyOnceWith(project.sheet.pages[0].id);
    expect(onSelect).not.toHaveBeenCalled();
    thumbs[0].focus();
    await userEvent.keyboard('{Enter}');
    expect(onSelect).toHaveBeenCalledExactlyOnceWith(project.sheet.pages[0].id);
  });
});
