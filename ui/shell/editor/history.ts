// Undo and redo for the user: in the serial lane, so an entry never runs in the middle of a
// save, an autosave or a row move, and with the drawing target set again afterwards since an
// entry may have woken or replaced page canvases.

import type { UndoManager } from '../../model/undo';
import type { SerialRun } from './serialQueue';
import { failureText } from './editorState';

/** What undo and redo need of the editor root. */
export interface HistoryContext {
  undo: Pick<UndoManager, 'undo' | 'redo'>;
  lane: SerialRun;
  refreshTarget(): void | Promise<void>;
  logError(tag: string, error: unknown): void;
  t(key: string, values?: Record<string, unknown>): string;
  showMessage(message: string, error?: boolean): Promise<void>;
}

/** Undoes or redoes one entry; answers whether an entry ran. Failures are reported here. */
export async function runHistory(ctx: HistoryContext, direction: 'undo' | 'redo'): Promise<boolean> {
  try {
    return await ctx.lane(async () => {
      const ran = direction === 'undo' ? await ctx.undo.undo() : await ctx.undo.redo();
      if (ran) await ctx.refreshTarget();
      return ran;
    });
  } catch (error) {
    ctx.logError(`${direction} failed`, error);
    await ctx.showMessage(ctx.t('app.historyFailed', { error: failureText(error) }), true).catch(() => undefined);
    await Promise.resolve()
      .then(() => ctx.refreshTarget())
      .catch(() => undefined);
    return false;
  }
}
