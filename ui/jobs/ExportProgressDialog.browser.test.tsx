import { afterEach, describe, expect, test, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { act, cleanup, render, screen } from '@testing-library/react';
import { setLanguage } from '../i18n/language';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { ExportProgressDialog } from './ExportProgressDialog';
import type { JobContext, JobView } from './jobRunner';
import { browserJobRunner } from './useJobRunner';
import { useSyncExternalStore } from 'react';
import '../style/theme.css';
import '../style/controls.css';

let bridge: FakeBridge | null = null;
afterEach(() => {
  cleanup();
  bridge?.remove();
  bridge = null;
});

function running(over: Partial<JobView> = {}): JobView {
  return {
    title: 'PDF export',
    status: 'running',
    phase: 'Rendering pages',
    ratio: null,
    previewUrl: null,
    lines: ['[09:00:00.000] Started PDF export'],
    error: null,
    hint: null,
    outputPath: null,
    logPath: null,
    startedAt: Date.now() - 7_000,
    endedAt: null,
    ...over,
  };
}

describe('ExportProgressDialog', () => {
  test('a running job shows an indeterminate bar, no percentage, and cancels once', async () => {
    await setLanguage('en', false);
    const onCancel = vi.fn();
    render(<ExportProgressDialog view={running()} onCancel={onCancel} onClose={vi.fn()} />);
    expect(document.querySelector('.job-fill.sliding')).not.toBeNull();
    expect(document.querySelector('.job-percent')!.textContent).toBe('');
    expect(screen.getByText(/^Elapsed 0:0[78]$/)).toBeTruthy();
    const stop = screen.getByRole('button', { name: 'Cancel' });
    await userEvent.click(stop);
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Cancelling…' }).hasAttribute('disabled')).toBe(true);
    // Keys do not close a running job's view.
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
  });

  test('a failed job shows its error and hint; Show Output only for done; Escape closes', async () => {
    await setLanguage('en', false);
    bridge = installFakeBridge();
    const onClose = vi.fn();
    const view = running({
      status: 'failed',
      ratio: 0.42,
      error: 'Write failed: Permission denied',
      hint: 'Choose another folder.',
      outputPath: '/very/long/path/to/the/output/folder/that/is/cut/at/the/front/a.pdf',
      logPath: '/proj/Logs/export_20260201_090503_pdf.log',
      endedAt: Date.now(),
    });
    const { rerender } = render(<ExportProgressDialog view={view} onCancel={vi.fn()} onClose={onClose} />);
    expect(screen.getByText('Export failed')).toBeTruthy();
    expect(screen.getByText('Possible cause: Choose another folder.')).toBeTruthy();
    expect(document.querySelector('.job-percent')!.textContent).toBe('42%');
    expect(screen.queryByRole('button', { name: 'Show Output' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    await userEvent.click(screen.getByRole('button', { name: 'Open Log' }));
    expect(bridge.calls.find((c) => c.command === 'reveal_path')?.args).toEqual({ path: view.logPath });
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender(
      <ExportProgressDialog
        view={{ ...view, status: 'done', ratio: 1 }}
        onCancel={vi.fn()}
        onClose={onClose}
      />,
    );
    expect(screen.getByRole('button', { name: 'Show Output' })).toBeTruthy();
    await page.screenshot({ path: '../../test-artifacts/ui-browser/job-view-done.png' });
  });

  test('the live runner drives the view: preview, percentage, the log following new lines', async () => {
    await setLanguage('en', false);
    const runner = browserJobRunner(async () => undefined);
    function Host() {
      const view = useSyncExternalStore(runner.subscribe, runner.view);
      return view && <ExportProgressDialog view={view} onCancel={runner.cancel} onClose={runner.close} />;
    }
    render(<Host />);
    let ctx!: JobContext;
    let release!: () => void;
    const done = runner.run('PNG export (all cuts)', 'png-all', [['Cuts', 3]], (job) => {
      ctx = job;
      return new Promise<boolean>((resolve) => (release = () => resolve(true)));
    });
    await vi.waitFor(() => expect(ctx).toBeDefined());
    const picture = document.createElement('canvas');
    picture.width = 1920;
    picture.height = 1080;
    picture.getContext('2d')!.fillRect(0, 0, 100, 100);
    act(() => {
      ctx.preview(picture);
      ctx.progress('Cropping cuts', 2 / 3);
      for (let i = 0; i < 400; i += 1) ctx.log(`line ${i}`);
    });
    await vi.waitFor(() => expect(document.querySelector('.job-percent')!.textContent).toBe('67%'));
    const img = document.querySelector('.job-preview img') as HTMLImageElement;
    expect(img.src.startsWith('data:image/jpeg')).toBe(true);
    await vi.waitFor(() => expect(img.naturalWidth).toBe(480));
    expect(img.naturalHeight).toBe(270);
    const log = document.querySelector('.job-log') as HTMLElement;
    expect(log.textContent!.split('\n')).toHaveLength(300);
    expect(log.scrollTop + log.clientHeight).toBeGreaterThanOrEqual(log.scrollHeight - 1);
    await act(async () => {
      release();
      await done;
    });
    expect(screen.getByText('Done', { selector: '.job-badge' })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(runner.view()).toBeNull();
  });
});
