import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/react';
import { setLanguage } from '../i18n/language';
import type { LanguageCode } from '../i18n/languages';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import type { InOut } from '../model/timelineRecords';
import { AnimaticExportDialog, type AnimaticExportDialogProps } from './AnimaticExportDialog';
import { animaticStorageKey } from './animaticSettings';
import '../style/styles.css';

let bridge: FakeBridge | null = null;
beforeEach(() => localStorage.removeItem(animaticStorageKey));
afterEach(() => {
  cleanup();
  bridge?.remove();
  bridge = null;
});

function open(over: Partial<AnimaticExportDialogProps> = {}) {
  const props: AnimaticExportDialogProps = {
    projectName: 'Scene 1: rough?',
    defaultDir: '/home/u/Board/Exports',
    baseSize: { w: 2014, h: 1133 },
    projectFps: 24,
    audioTrackCount: 2,
    inOut: null,
    onStart: vi.fn(),
    onClose: vi.fn(),
    ...over,
  };
  render(<AnimaticExportDialog {...props} />);
  return props;
}

const exportButton = () => screen.getByRole('button', { name: 'Export' }) as HTMLButtonElement;
const field = (name: string) => screen.getByRole('textbox', { name }) as HTMLInputElement;
const list = (name: string) => screen.getByRole('combobox', { name }) as HTMLSelectElement;

describe('AnimaticExportDialog', () => {
  beforeEach(() => setLanguage('en', false));

  test('opens on the stored choices and exports valid settings, remembering them for next time', async () => {
    localStorage.setItem(animaticStorageKey, JSON.stringify({ width: 1000, fps: 0, hud: false }));
    const props = open();
    expect(list('Resolution').value).toBe('custom');
    expect(field('Width (px)').value).toBe('1000');
    expect(screen.getByText('1000 × 562')).toBeTruthy();
    expect(field('File name').value).toBe('Scene 1_ rough_');
    expect(screen.getByTestId('animatic-output').textContent).toBe(
      '/home/u/Board/Exports/Scene 1_ rough_.mp4',
    );

    await userEvent.selectOptions(list('Bitrate'), 'custom');
    await userEvent.clear(field('Bitrate (Mbps)'));
    await userEvent.type(field('Bitrate (Mbps)'), '2.5');
    await userEvent.click(exportButton());
    expect(props.onStart).toHaveBeenCalledWith({
      format: 'mp4',
      dir: '/home/u/Board/Exports',
      fileName: 'Scene 1_ rough_',
      width: 1000,
      fps: 24,
      bitrateMbps: 2.5,
      hud: false,
      audio: true,
    });
    cleanup();
    open();
    expect(list('Bitrate').value).toBe('custom');
    expect(field('Bitrate (Mbps)').value).toBe('2.5');
  });

  test('refuses widths outside 320..7680 and a blank destination', async () => {
    open({ defaultDir: null });
    await userEvent.selectOptions(list('Resolution'), 'custom');
    expect(field('Width (px)').value).toBe('2014');
    await userEvent.clear(field('Width (px)'));
    await userEvent.type(field('Width (px)'), '7681');
    expect(screen.getByText('Width must be between 320 and 7680')).toBeTruthy();
    await userEvent.clear(field('Width (px)'));
    await userEvent.type(field('Width (px)'), '319');
    expect(screen.getByText('320 × 180')).toBeTruthy();
    expect(exportButton().disabled).toBe(true);
    expect(field('Destination').classList.contains('invalid')).toBe(true);
    expect(screen.getByTestId('animatic-output').textContent).toBe('Enter a destination and file name');
    await userEvent.type(field('Destination'), 'D:\\Out\\');
    expect(exportButton().disabled).toBe(false);
    expect(screen.getByTestId('animatic-output').textContent).toBe('D:\\Out\\Scene 1_ rough_.mp4');
  });

  test.each<[string, InOut | null, string, boolean]>([
    ['no In and Out points', null, 'Source In / Out (set with B / N on the timeline)', true],
    ['only an Out point', { outSec: 10 }, 'Source In / Out (00:00:00:00 – 00:00:10:00)', false],
    ['only an In point', { inSec: 2.5 }, 'Source In / Out (00:00:02:12 – end)', false],
  ])('offers the In/Out range with %s', (_name, inOut, text, disabled) => {
    open({ inOut });
    const choice = [...list('Range').options].find((o) => o.value === 'inOut')!;
    expect([choice.textContent, choice.disabled]).toEqual([text, disabled]);
  });

  test('a 240 fps project cannot export MP4 at its own rate, but a PNG sequence without sound can', async () => {
    const props = open({ projectFps: 240, audioTrackCount: 0 });
    expect(exportButton().disabled).toBe(true);
    const sound = screen.getByRole('checkbox', { name: 'Include audio' }) as HTMLInputElement;
    expect([sound.checked, sound.disabled]).toEqual([false, true]);
    await userEvent.selectOptions(list('Format'), 'png');
    expect(field('Folder name')).toBeTruthy();
    expect(screen.queryByRole('combobox', { name: 'Frame rate' })).toBeNull();
    await userEvent.type(field('Folder name'), '{Enter}');
    expect(props.onStart).toHaveBeenCalledWith(
      expect.objectContaining({ format: 'png', fps: 240, audio: false }),
    );
  });

  test('Escape and Cancel close it; Browse puts the chosen folder in the field', async () => {
    bridge = installFakeBridge((call) => (call.command === 'pick_export_dir' ? '/picked' : null));
    const props = open();
    await userEvent.click(screen.getByRole('button', { name: 'Browse…' }));
    await expect.poll(() => field('Destination').value).toBe('/picked');
    await userEvent.keyboard('{Escape}');
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(props.onClose).toHaveBeenCalledTimes(2);
  });

  test('fills in the Videos folder in the host when there is no destination, unless the user typed', async () => {
    let answer: (dir: string) => void = () => undefined;
    bridge = installFakeBridge((call) =>
      call.command === 'plugin:path|resolve_directory'
        ? new Promise<string>((resolve) => (answer = resolve))
        : null,
    );
    open({ defaultDir: null });
    await expect
      .poll(() => bridge!.calls.some((c) => c.command === 'plugin:path|resolve_directory'))
      .toBe(true);
    answer('/home/u/Videos');
    await expect.poll(() => field('Destination').value).toBe('/home/u/Videos');
    cleanup();
    open({ defaultDir: null });
    await userEvent.type(field('Destination'), '/mine');
    answer('/home/u/Videos');
    await new Promise((r) => setTimeout(r, 50));
    expect(field('Destination').value).toBe('/mine');
  });

  test.each<LanguageCode>(['ja', 'en', 'ko'])('in %s', async (lang) => {
    await setLanguage(lang, false);
    localStorage.setItem(animaticStorageKey, JSON.stringify({ width: 1000, bitrateMbps: 2.5 }));
    await page.viewport(760, 640);
    open({ inOut: { inSec: 1, outSec: 10 } });
    await document.fonts.ready;
    await page.screenshot({ path: `../../test-artifacts/ui-browser/animatic-dialog-${lang}.png` });
    await setLanguage('en', false);
  });
});
