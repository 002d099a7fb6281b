import { afterEach, describe, expect, test, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/react';
import { setLanguage, t } from '../i18n/language';
import { UpdateNotice } from './UpdateNotice';
import '../style/theme.css';
import '../style/controls.css';

afterEach(cleanup);

const info = { version: '0.6.0', currentVersion: '0.5.3', notes: 'Faster pens.\nSafer saves.' };

function notice(over: Partial<Parameters<typeof UpdateNotice>[0]> = {}) {
  const props = {
    info,
    onClose: vi.fn(),
    confirmInstall: vi.fn(async () => true),
    install: vi.fn(() => new Promise<void>(() => undefined)),
    ...over,
  };
  render(<UpdateNotice {...props} />);
  return props;
}

const buttons = () => [...document.querySelectorAll<HTMLButtonElement>('.up-buttons button')];

describe('UpdateNotice', () => {
  test('shows the versions and the notes with their line breaks; Later and × close it', async () => {
    await setLanguage('en', false);
    const props = notice();
    expect(screen.getByRole('status').textContent).toContain('Version 0.6.0 is available');
    expect(screen.getByText("You're on version 0.5.3. Please save before updating.")).toBeTruthy();
    expect(getComputedStyle(document.querySelector('.up-notes')!).whiteSpace).toBe('pre-wrap');
    await userEvent.click(screen.getByText('Later'));
    await userEvent.click(screen.getByTitle('Later'));
    expect(props.onClose).toHaveBeenCalledTimes(2);
    expect(props.install).not.toHaveBeenCalled();
  });

  test('a release without notes shows no notes block', async () => {
    await setLanguage('en', false);
    notice({ info: { ...info, notes: null } });
    expect(document.querySelector('.up-notes')).toBeNull();
  });

  test('a declined question leaves it idle; installing disables both buttons; a failure shows its text', async () => {
    await setLanguage('en', false);
    const declined = notice({ confirmInstall: vi.fn(async () => false) });
    await userEvent.click(screen.getByText('Update and restart'));
    expect(declined.install).not.toHaveBeenCalled();
    expect(buttons().every((b) => !b.disabled)).toBe(true);
    cleanup();

    let fail: (reason: unknown) => void = () => undefined;
    const props = notice({ install: vi.fn(() => new Promise<void>((_, reject) => (fail = reject))) });
    await userEvent.click(screen.getByText('Update and restart'));
    await expect.poll(() => screen.queryByText('Downloading…')).not.toBeNull();
    expect(buttons().every((b) => b.disabled)).toBe(true);
    expect(props.install).toHaveBeenCalledOnce();
    fail(
      "The update's signature does not match. The update was not installed (the signature does not match the file)",
    );
    await expect
      .poll(() => document.querySelector('.up-message.error')?.textContent)
      .toContain('signature does not match');
    expect(buttons().every((b) => !b.disabled)).toBe(true);
    expect(screen.getByText('Update and restart')).toBeTruthy();
  });

  test('stays within a narrow window at the bottom right', async () => {
    await setLanguage('en', false);
    await page.viewport(300, 400);
    notice();
    const box = document.querySelector('.up-notice')!.getBoundingClientRect();
    expect(box.width).toBeLessThanOrEqual(300 - 32);
    expect(window.innerWidth - box.right).toBeCloseTo(16, 0);
    expect(window.innerHeight - box.bottom).toBeCloseTo(16, 0);
  });
});

describe('UpdateNotice in each language', () => {
  test.each(['ja', 'en', 'ko'] as const)('reads in %s', async (lang) => {
    await setLanguage(lang, false);
    await page.viewport(640, 400);
    render(
      <div style={{ background: 'var(--ink0)', height: 400 }}>
        <UpdateNotice
          info={info}
          onClose={() => undefined}
          confirmInstall={async () => true}
          install={async () => undefined}
        />
      </div>,
    );
    expect(screen.getByText(t('app.update.install'))).toBeTruthy();
    expect(screen.getByRole('status').textContent).toContain(t('app.update.title', { version: '0.6.0' }));
    await page.screenshot({ path: `../../test-artifacts/ui-browser/update-notice-${lang}.png` });
  });
});
