// The busy overlay's runner: shows a label over the editor (which blocks its pointer input)
// while a piece of work runs, with its progress, and reports the work's failure.

import { busyProgressLabel, failureText } from '../../editor/editorState';

/** What the busy runner needs of the editor root. */
export interface BusyContext {
  /** The overlay's text, or null to hide it. */
  setBusyLabel(label: string | null): void;
  /** The UI text of a key. */
  t(key: string, values?: Record<string, unknown>): string;
  showMessage(message: string, error?: boolean): Promise<void>;
  /** Points the drawing engine at the current layer's canvas again. */
  refreshTarget(): void | Promise<void>;
}

/**
 * Runs work under the overlay; answers its result, or null after showing its failure.
 * It does not queue: callers run the work in the serial lane where needed.
 */
export async function runBusy<T>(
  ctx: BusyContext,
  label: string,
  work: (progress: (fraction: number) => void) => Promise<T>,
): Promise<T | null> {
  ctx.setBusyLabel(label);
  try {
    return await work((fraction) => ctx.setBusyLabel(busyProgressLabel(label, fraction)));
  } catch (error) {
    await ctx
      .showMessage(ctx.t('app.jobFailed', { label, error: failureText(error) }), true)
      .catch(() => undefined);
    return null;
  } finally {
    ctx.setBusyLabel(null);
    try {
      await ctx.refreshTarget();
    } catch {
      // the drawing target is set again on the next page change
    }
  }
}
