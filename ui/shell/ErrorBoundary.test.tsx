// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLanguage } from '../i18n/language';
import { ErrorBoundary, errorDetail, rescueLimitMs, runRescue } from './ErrorBoundary';

describe('the rescue outcome', () => {
  it.each([
    ['an autosave was written', () => Promise.resolve('/x/a-01.bak'), 'saved'],
    ['nothing was unsaved', () => Promise.resolve(null), 'nothing'],
    ['the autosave failed', () => Promise.reject(new Error('disk full')), 'notSaved'],
    ['no rescue is installed', undefined, 'notSaved'],
  ] as const)('when %s', async (_case, rescue, state) => {
    expect(await runRescue(rescue)).toBe(state);
  });

  it('gives up after the limit', async () => {
    vi.useFakeTimers();
    try {
      const outcome = runRescue(() => new Promise(() => undefined));
      await vi.advanceTimersByTimeAsync(rescueLimitMs);
      expect(await outcome).toBe('notSaved');
    } finally {
      vi.useRealTimers();
    }
  });
});

it('leads a stack without the message with the message', () => {
  const error = new Error('boom');
  error.stack = '@file.js:1:2';
  expect(errorDetail(error)).toBe('Error: boom\n@file.js:1:2');
  error.stack = 'Error: boom\n    at f (file.js:1:2)';
  expect(errorDetail(error)).toBe(error.stack);
});

describe('ErrorBoundary', () => {
  beforeEach(async () => {
    await setLanguage('en', false);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(async () => {
    cleanup();
    vi.restoreAllMocks();
    globalThis.__tsplRescue = undefined;
    await setLanguage('ja', false);
  });

  function Thrower(): never {
    throw 'a thrown text';
  }

  it('shows the crash screen for a thrown text, saving first, then the outcome, without a log button outside the host', async () => {
    let finish: (value: string | null) => void = () => undefined;
    globalThis.__tsplRescue = () => new Promise((done) => (finish = done));
    render(
      <ErrorBoundary>
        <Thrower />
      </ErrorBoundary>,
    );
    const line = screen.getByText('Keeping your work in an auto save…');
    expect(line.dataset.rescue).toBe('saving');
    expect(screen.getByText('Reload')).toHaveProperty('disabled', true);
    expect(screen.queryByText('Open the error log')).toBeNull();
    expect(screen.getByText(/a thrown text/)).toBeTruthy();
    await act(async () => finish('/x/a-01.bak'));
    expect(screen.getByText(/Your work was kept/).dataset.rescue).toBe('saved');
    expect(screen.getByText('Reload')).toHaveProperty('disabled', false);
  });
});
