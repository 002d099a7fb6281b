// Undo and redo for the user: in the serial lane, so an entry never runs in the middle of a
// save, an autosave or a row move, and with the drawing target set again afterwards since an
// entry may have woken or replaced page canvases.

import type { UndoManager } from '../../model/undo';
import type { SerialRun } from '../../editor/serialQueue';
import { failureText } from '../../editor/editorState';

/** What undo and redo need of the editor root. */
export interface HistoryContext {
  undo: Pick<UndoManager, 'undo' | 'redo'>;
  lane: SerialRun;
  refreshTarget(): void | Promise<void>;
  logError(tag: string, error: unknown): void;
  t(key: string, values?: Record<string, unknown>): string;
  showMessage(message: string, error?: boolean): Promise<void>;
  /** Shows the busy overlay with a label, or hides it with null. */
  showBusy?(label: string | null): void;
}

// Microtask turns within which an entry that does not wait for anything has finished.
const quickTurns = 3;

/**
 * Undoes or redoes one entry; answers whether an entry ran. Failures are reported here.
 * An entry that waits (for page pictures, a restored page, rows to move) runs under the
 * busy overlay, so the user sees that the step is still coming.
 */
export async function runHistory(ctx: HistoryContext, direction: 'undo' | 'redo'): Promise<boolean> {
  try {
    return await ctx.lane(async () => {
      let settled = false;
      const step = (direction === 'undo' ? ctx.undo.undo() : ctx.undo.redo()).finally(() => {
        settled = true;
      });
      for (let turn = 0; turn < quickTurns && !settled; turn++) await Promise.resolve();
      const busy = !settled && !!ctx.showBusy;
      if (busy) ctx.showBusy!(ctx.t(`app.busy.${direction}`));
      try {
        const ran = await step;
        if (ran) await ctx.refreshTarget();
        return ran;
      } finally {
        if (busy) ctx.showBusy!(null);
      }
    });
  } catch (error) {
    ctx.logError(`${direction} failed`, error);
    await ctx
      .showMessage(ctx.t('app.historyFailed', { error: failureText(error) }), true)
      .catch(() => undefined);
    await Promise.resolve()
      .then(() => ctx.refreshTarget())
      .catch(() => undefined);
    return false;
  }
}
