import { afterEach, describe, expect, test, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/react';
import { MenuBar, type MenuDef } from './MenuBar';
import '../style/theme.css';

afterEach(cleanup);

function menus(actions: Record<string, () => void> = {}): MenuDef[] {
  return [
    {
      label: 'File',
      items: [
        { label: 'Save', hint: 'Ctrl+S', onClick: actions.save },
        { label: 'Locked', disabled: true, onClick: actions.locked },
        { label: 'Recent', separatorBefore: true, submenu: [{ label: 'a.tspl', onClick: actions.recent }] },
        { label: 'Dead end', disabled: true, submenu: [{ label: 'never' }] },
      ],
    },
    { label: 'Project', items: [{ label: 'Settings' }] },
    {
      label: 'Help',
      items: [{ label: 'A rather long entry that makes the drop-down wide', hint: 'Ctrl+/' }],
    },
  ];
}

describe('MenuBar', () => {
  test('moving along the bar switches the open menu; clicking the open label closes it', async () => {
    render(<MenuBar menus={menus()} />);
    await userEvent.click(screen.getByText('File'));
    expect(screen.queryByText('Save')).not.toBeNull();
    await userEvent.hover(screen.getByText('Project'));
    expect(screen.queryByText('Save')).toBeNull();
    expect(screen.queryByText('Settings')).not.toBeNull();
    await userEvent.click(screen.getByText('Project'));
    expect(screen.queryByText('Settings')).toBeNull();
  });

  test('a disabled entry does nothing and leaves the menu open', async () => {
    const locked = vi.fn();
    render(<MenuBar menus={menus({ locked })} />);
    await userEvent.click(screen.getByText('File'));
    await userEvent.click(screen.getByText('Locked'), { force: true });
    expect(locked).not.toHaveBeenCalled();
    expect(screen.queryByText('Save')).not.toBeNull();
  });

  test('an enabled entry closes the menu and runs its action once', async () => {
    const save = vi.fn();
    render(<MenuBar menus={menus({ save })} />);
    await userEvent.click(screen.getByText('File'));
    await userEvent.click(screen.getByText('Save'));
    expect(save).toHaveBeenCalledOnce();
    expect(document.querySelector('.mb-drop')).toBeNull();
  });

  test('a click elsewhere in the window closes the open menu', async () => {
    render(
      <div>
        <MenuBar menus={menus()} />
        <p>outside</p>
      </div>,
    );
    await userEvent.click(screen.getByText('File'));
    screen.getByText('outside').click();
    await expect.poll(() => document.querySelector('.mb-drop')).toBeNull();
  });

  test('submenus open on hover; a disabled one never opens', async () => {
    const recent = vi.fn();
    render(<MenuBar menus={menus({ recent })} />);
    await userEvent.click(screen.getByText('File'));
    await userEvent.hover(screen.getByText('Dead end'));
    expect(screen.queryByText('never')).toBeNull();
    await userEvent.hover(screen.getByText('Recent'));
    await userEvent.click(screen.getByText('a.tspl'));
    expect(recent).toHaveBeenCalledOnce();
    expect(document.querySelector('.mb-drop')).toBeNull();
  });

  test('a drop-down near the right edge stays 4 px inside the window', async () => {
    await page.viewport(360, 400);
    render(<MenuBar menus={menus()} />);
    await userEvent.click(screen.getByText('Help'));
    const drop = document.querySelector('.mb-drop') as HTMLElement;
    expect(Math.round(drop.getBoundingClientRect().right)).toBeLessThanOrEqual(window.innerWidth - 4);
    expect(Math.round(drop.getBoundingClientRect().right)).toBe(window.innerWidth - 4);
  });

  test('the view switcher marks the current view and reports a choice', async () => {
    const onSelect = vi.fn();
    render(
      <MenuBar
        menus={[]}
        tabSwitcher={{
          current: 'sheet',
          options: [
            { id: 'sheet', label: 'Sheet' },
            { id: 'timeline', label: 'Timeline' },
          ],
          onSelect,
        }}
      />,
    );
    await userEvent.click(screen.getByText('Sheet'));
    expect(document.querySelector('.mb-check')?.parentElement?.textContent).toContain('Sheet');
    await userEvent.click(screen.getByText('Timeline'));
    expect(onSelect).toHaveBeenCalledWith('timeline');
  });
});

describe('MenuBar in each language', () => {
  test.each(['ja', 'en', 'ko'] as const)('shows the menus in %s', async (lang) => {
    const { setLanguage, t } = await import('../i18n/language');
    await setLanguage(lang, false);
    await page.viewport(900, 360);
    render(
      <div className="editor-shell" style={{ background: 'var(--ink0)', height: 360 }}>
        <MenuBar
          menus={[
            {
              label: t('menu.file'),
              items: [
                { label: t('menu.newProject'), hint: 'Ctrl+N' },
                { label: t('menu.open'), hint: 'Ctrl+O' },
                { label: t('menu.recent'), submenu: [{ label: t('menu.recentEmpty'), disabled: true }] },
                { label: t('menu.save'), hint: 'Ctrl+S', separatorBefore: true },
                { label: t('menu.saveAs'), hint: 'Ctrl+Shift+S' },
                { label: t('menu.quit'), hint: 'Ctrl+Q', separatorBefore: true },
              ],
            },
            { label: t('menu.project'), items: [{ label: t('menu.projectSettings') }] },
            { label: t('menu.edit'), items: [] },
            { label: t('menu.help'), items: [{ label: t('menu.errorLog') }] },
          ]}
          tabSwitcher={{
            current: 'sheet',
            options: [
              { id: 'sheet', label: t('menu.tabSheet') },
              { id: 'shotlist', label: t('menu.tabShotList') },
              { id: 'timeline', label: t('menu.tabTimeline') },
            ],
            onSelect: () => undefined,
          }}
        />
      </div>,
    );
    await userEvent.click(screen.getByText(t('menu.file')));
    expect(screen.getByText(t('menu.saveAs'))).toBeTruthy();
    await page.screenshot({ path: `../../test-artifacts/ui-browser/menu-bar-${lang}.png` });
  });
});
