// Keeps a render failure from losing the user's work or leaving a blank window: the failure
// is logged, the editor's rescue autosave is asked to keep the unsaved work (at most a
// minute), and a crash screen says truthfully whether that worked until the page is reloaded.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { t } from '../i18n/language';
import { logError, revealErrorLog } from '../host/errorLog';
import { isNativeHost } from '../host/host';

/** What became of the unsaved work. */
export type RescueState = 'saving' | 'saved' | 'notSaved' | 'nothing';

/** How long the crash screen waits for the rescue autosave. */
export const rescueLimitMs = 60_000;

interface ErrorBoundaryState {
  error: Error | null;
  rescue: RescueState;
}

/** The rescue's outcome: the autosave written, nothing to save, or nothing kept (failure or time-out). */
export async function runRescue(
  rescue: (() => Promise<unknown>) | undefined,
  limitMs: number = rescueLimitMs,
): Promise<Exclude<RescueState, 'saving'>> {
  if (!rescue) return 'notSaved';
  const timeout = new Promise<'timeout'>((done) => setTimeout(() => done('timeout'), limitMs));
  try {
    const outcome = await Promise.race([rescue(), timeout]);
    if (outcome === 'timeout') return 'notSaved';
    return outcome ? 'saved' : 'nothing';
  } catch (error) {
    logError('rescue autosave', error);
    return 'notSaved';
  }
}

/** The error's stack, led by its name and message where the engine's stack leaves them out. */
export function errorDetail(error: Error): string {
  const stack = error.stack ?? '';
  if (stack !== '' && stack.includes(error.message)) return stack;
  return [`${error.name}: ${error.message}`, stack].filter((part) => part !== '').join('\n');
}

/** Renders its children until one fails while rendering, then the crash screen in their place. */
export class ErrorBoundary extends Component<{ children: ReactNode }, ErrorBoundaryState> {
  state: ErrorBoundaryState = { error: null, rescue: 'saving' };

  static getDerivedStateFromError(error: unknown): Partial<ErrorBoundaryState> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    logError('render', error);
    if (info.componentStack) logError('render: component stack', info.componentStack);
    void runRescue(globalThis.__tsplRescue).then((rescue) => this.setState({ rescue }));
  }

  render(): ReactNode {
    const { error, rescue } = this.state;
    if (error === null) return this.props.children;
    return (
      <div className="crash-screen" role="alert">
        <div className="crash-box tp-tall-controls">
          <h1>{t('app.crash.title')}</h1>
          <p data-rescue={rescue} className={rescue === 'notSaved' ? 'bad' : undefined}>
            {t(`app.crash.${rescue}`)}
          </p>
          <details>
            <summary>{t('app.crash.detail')}</summary>
            <pre>{errorDetail(error)}</pre>
          </details>
          <div className="crash-buttons">
            {isNativeHost() && (
              <button
                type="button"
                className="tp-button"
                onClick={() => revealErrorLog().catch(() => undefined)}
              >
                {t('app.crash.openLog')}
              </button>
            )}
            <button
              type="button"
              className="tp-button primary crash-reload"
              disabled={rescue === 'saving'}
              onClick={() => window.location.reload()}
            >
              {t('app.crash.reload')}
            </button>
          </div>
        </div>
      </div>
    );
  }
}
