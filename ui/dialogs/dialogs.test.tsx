// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentLanguage, setLanguage } from '../i18n/language';
import { defaultPreferences } from '../projects/prefs';
import { installFakeBridge } from '../testing/fakeBridge';
import { PreferencesDialog } from './PreferencesDialog';
import { ProjectSettingsDialog } from './ProjectSettingsDialog';
import { ShortcutsDialog } from './ShortcutsDialog';
import { TermsDialog } from './TermsDialog';

beforeEach(async () => {
  await setLanguage('en', false);
});

afterEach(async () => {
  cleanup();
  delete globalThis.__TESSAPLAN_IPC__;
  await setLanguage('ja', false);
});

const optionTexts = (select: HTMLElement) =>
  Array.from((select as HTMLSelectElement).options).map((o) => o.text);

describe('PreferencesDialog', () => {
  it('outside the host: no script row, the plain newest entry, and lists greyed while autosave is off', () => {
    const onSubmit = vi.fn();
    render(
      <PreferencesDialog initial={{ ...defaultPreferences }} onSubmit={onSubmit} onClose={() => undefined} />,
    );
    expect(screen.queryByText('AE Scripts')).toBeNull();
    expect(optionTexts(screen.getByLabelText('After Effects'))[0]).toBe('Newest version');

    fireEvent.click(screen.getByRole('checkbox'));
    expect(screen.getByLabelText('Interval')).toHaveProperty('disabled', true);
    expect(screen.getByLabelText('Files to Keep')).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByText('OK'));
    expect(onSubmit).toHaveBeenCalledExactlyOnceWith({
      autosave: false,
      autosaveMin: 15,
      autosaveKeep: 10,
      aeYear: 0,
    });
  });

  it('applies a language at once and keeps it when cancelled', async () => {
    const onSubmit = vi.fn();
    const onClose = vi.fn();
    render(<PreferencesDialog initial={{ ...defaultPreferences }} onSubmit={onSubmit} onClose={onClose} />);
    await act(async () => {
      fireEvent.change(screen.getByLabelText('Language'), { target: { value: 'ko' } });
    });
    await waitFor(() => expect(currentLanguage()).toBe('ko'));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
    expect(onSubmit).not.toHaveBeenCalled();
    expect(currentLanguage()).toBe('ko');
  });

  it('names the newest installed year, marks the others, and shows an install failure as the hint', async () => {
    installFakeBridge(({ command }) => {
      if (command === 'after_effects_versions')
        return [
          { year: 2026, name: 'Adobe After Effects 2026', path: '/a' },
          { year: 2025, name: 'Adobe After Effects 2025', path: '/b' },
        ];
      if (command === 'refresh_ae_scripts')
        return [{ name: 'Adobe After Effects 2026', installed: false, outdated: false }];
      if (command === 'install_ae_scripts') throw new Error('Administrator permission was not granted');
      return null;
    });
    render(
      <PreferencesDialog
        initial={{ ...defaultPreferences, aeYear: 2024 }}
        onSubmit={() => undefined}
        onClose={() => undefined}
      />,
    );
    await waitFor(() =>
      expect(optionTexts(screen.getByLabelText('After Effects'))).toContain(
        'Newest version (currently 2026)',
      ),
    );
    expect(optionTexts(screen.getByLabelText('After Effects'))).toEqual([
      'After Effects 2024',
      'Newest version (currently 2026)',
      'After Effects 2025',
      'After Effects 2026',
      'After Effects 2027 (not installed)',
    ]);
    expect(screen.getByLabelText('After Effects')).toHaveProperty('value', '2024');
    await screen.findByText('After Effects 2026: Not installed');
    await act(async () => {
      fireEvent.click(screen.getByText('Install'));
    });
    await screen.findByText('Administrator permission was not granted');
    expect(screen.getByText('Install')).toHaveProperty('disabled', false);
  });

  it('counts an installation whose year is below 2000 as no known version', async () => {
    installFakeBridge(({ command }) =>
      command === 'after_effects_versions' ? [{ year: 1, name: 'Adobe After Effects 1', path: '/c' }] : [],
    );
    render(
      <PreferencesDialog
        initial={{ ...defaultPreferences }}
        onSubmit={() => undefined}
        onClose={() => undefined}
      />,
    );
    await waitFor(() =>
      expect(optionTexts(screen.getByLabelText('After Effects'))).toContain(
        'After Effects 2025 (not installed)',
      ),
    );
    expect(optionTexts(screen.getByLabelText('After Effects'))[0]).toBe('Newest version');
  });
});

describe('ProjectSettingsDialog', () => {
  const initial = { name: 'Ep1', fps: 24, aspectRatio: '16:9' as const, creatorName: '', machineName: '' };

  it('opens an unlisted rate in custom mode and refuses invalid input', () => {
    render(
      <ProjectSettingsDialog
        mode="edit"
        initial={{ ...initial, fps: 12 }}
        onSubmit={() => undefined}
        onClose={() => undefined}
      />,
    );
    expect(screen.getByLabelText('Frame Rate', { selector: 'select' })).toHaveProperty('value', 'custom');
    const custom = screen.getByLabelText('Frame Rate', { selector: 'input' });
    expect(custom).toHaveProperty('value', '12');
    fireEvent.change(custom, { target: { value: '240.5' } });
    expect(custom.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByText('OK')).toHaveProperty('disabled', true);
    fireEvent.change(custom, { target: { value: '30' } });
    fireEvent.change(screen.getByLabelText('Project Name'), { target: { value: '   ' } });
    expect(screen.getByText('OK')).toHaveProperty('disabled', true);
  });

  it('notes a changed rate only while it differs, locks the aspect, and submits trimmed values', () => {
    const onSubmit = vi.fn();
    render(
      <ProjectSettingsDialog mode="edit" initial={initial} onSubmit={onSubmit} onClose={() => undefined} />,
    );
    const note = /change length in seconds/;
    fireEvent.change(screen.getByLabelText('Frame Rate', { selector: 'select' }), {
      target: { value: '25' },
    });
    expect(screen.queryByText(note)).not.toBeNull();
    fireEvent.change(screen.getByLabelText('Frame Rate', { selector: 'select' }), {
      target: { value: '24' },
    });
    expect(screen.queryByText(note)).toBeNull();
    expect(screen.getByText('2.35:1')).toHaveProperty('disabled', true);

    fireEvent.change(screen.getByLabelText('Project Name'), { target: { value: '  Ep2 ' } });
    fireEvent.change(screen.getByLabelText(/Creator Name/), { target: { value: ' Aoi ' } });
    fireEvent.submit(screen.getByLabelText('Project Name').closest('form')!);
    expect(onSubmit).toHaveBeenCalledExactlyOnceWith({ ...initial, name: 'Ep2', creatorName: 'Aoi' });
  });

  it('lets a new project choose its aspect ratio', () => {
    const onSubmit = vi.fn();
    render(
      <ProjectSettingsDialog mode="new" initial={initial} onSubmit={onSubmit} onClose={() => undefined} />,
    );
    fireEvent.click(screen.getByText('2.39:1'));
    fireEvent.click(screen.getByText('Create'));
    expect(onSubmit.mock.calls[0][0].aspectRatio).toBe('2.39:1');
  });
});

describe('TermsDialog and ShortcutsDialog', () => {
  it('shows the terms of the UI language as text', async () => {
    await setLanguage('ko', false);
    render(<TermsDialog onClose={() => undefined} />);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Tessaplan 이용약관');
    expect(screen.getByText(/https:\/\/tessaplan\.example\/terms/).textContent).not.toContain('`');
  });

  it.each([
    ['en', 'undo', 'Undo'],
    ['ja', '元に', '元に戻す'],
    ['ko', '취소', '실행 취소'],
  ] as const)('searches by name in %s', async (lang, search, name) => {
    await setLanguage(lang, false);
    render(<ShortcutsDialog onClose={() => undefined} />);
    const field = screen.getByRole('textbox');
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: search } });
    const rows = within(screen.getByRole('dialog'))
      .getAllByRole('term')
      .map((dt) => dt.textContent);
    expect(rows).toContain(name);
  });

  it('finds by key, says when nothing matches, and closes on Escape', () => {
    const onClose = vi.fn();
    render(<ShortcutsDialog onClose={onClose} />);
    const field = screen.getByRole('textbox');
    fireEvent.change(field, { target: { value: 'ctrl+y' } });
    expect(screen.getAllByRole('term').map((dt) => dt.textContent)).toEqual(['Redo']);
    expect(screen.getAllByText('/')).toHaveLength(1);
    fireEvent.change(field, { target: { value: 'no such thing' } });
    expect(screen.getByText('Nothing matches')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });
});
