// The page's side of ending the program: the answer to a close request of the window, the
// Exit command, and the wait for the serial lane that keeps a running save, autosave or
// undo from being cut off by the exit.

import { waitForLane } from '../../editor/serialQueue';
import type { ConfirmLeave } from './leaveGuard';
import type { Invoke } from '../../host/commands';

/** What quitting needs of the editor root and the host. */
export interface QuitContext {
  confirmLeave: ConfirmLeave;
  /** The current session's serial lane. */
  lane(operation: () => Promise<void> | void): Promise<void>;
  /** Calls a host command; a failure is the caller's to ignore. */
  invoke: Invoke;
  /** The UI text of a key. */
  t(key: string): string;
}

/** Exit and Ctrl+Q: asks when dirty, waits for the lane, then ends the program. True when quitting. */
export async function quitApp(ctx: QuitContext): Promise<boolean> {
  if (!(await ctx.confirmLeave(ctx.t('app.confirmQuit')))) return false;
  await waitForLane(ctx.lane);
  await ctx.invoke('quit_app').catch(() => undefined);
  return true;
}

/**
 * A close request of the window: acknowledged at once (so the host's watchdog stays quiet
 * however long the question stays open), then the same road as Exit.
 */
export async function answerCloseRequest(ctx: QuitContext, id: number): Promise<boolean> {
  await ctx.invoke('close_ack', { id }).catch(() => undefined);
  return quitApp(ctx);
}
