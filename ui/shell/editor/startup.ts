// What the editor does once when the program starts: open the project named on the command
// line, or offer the newest autosave of a never-saved project, before the Hub may appear.
// Every host call that fails counts as an empty answer.

import type { AutosaveEntry } from '../../host/commands';
import { untitledBase } from '../../projects/saveProject';
import { formatClockTime } from '../../editor/editorState';
import type { Invoke } from '../../host/commands';

/** What the start-up sequence needs of the root and the host. */
export interface StartupContext {
  invoke: Invoke;
  /** Opens a project without asking; true when it became current. */
  openProject(path: string): Promise<boolean>;
  /** The newest autosave for a folder and base; absent where no autosave can be opened. */
  newestAutosave?: (dir: string, base: string) => Promise<AutosaveEntry | null>;
  askConfirm(message: string): Promise<boolean>;
  t(key: string, values?: Record<string, unknown>): string;
  /** Keeps the editor free of the Hub. */
  dismissHub(): void;
}

/** A date as the autosave question shows it: month and day without leading zeros, "M/D". */
export function monthDayText(date: Date): string {
  return `${date.getMonth() + 1}/${date.getDate()}`;
}

const quietly = <T>(call: Promise<T>): Promise<T | null> => call.catch(() => null);

/** Runs the sequence; it always settles, and never fails. */
export async function runStartupSequence(ctx: StartupContext): Promise<void> {
  if ((await quietly(ctx.invoke('hub_skipped'))) === true) ctx.dismissHub();

  const startupFile = await quietly(ctx.invoke('startup_file'));
  if (typeof startupFile === 'string' && startupFile !== '') {
    if (await ctx.openProject(startupFile).catch(() => false)) ctx.dismissHub();
    return;
  }

  const dir = await quietly(ctx.invoke('untitled_autosave_dir'));
  if (typeof dir !== 'string' || dir === '' || !ctx.newestAutosave) return;
  const found = await quietly(ctx.newestAutosave(dir, untitledBase));
  if (!found) return;
  const when = new Date(found.modifiedMs);
  const question = ctx.t('app.untitledAutosave', { date: monthDayText(when), time: formatClockTime(when) });
  if (await ctx.askConfirm(question).catch(() => false)) {
    if (await ctx.openProject(found.path).catch(() => false)) ctx.dismissHub();
  } else {
    await quietly(ctx.invoke('clear_autosaves', { dir, base: untitledBase }));
  }
}
