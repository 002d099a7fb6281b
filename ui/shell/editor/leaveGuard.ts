// The one question before the current document is abandoned (quit, update restart). A
// second request while the question is on screen is refused rather than queued, so a
// close button pressed during Exit's question cannot stack a second box.

/** What the guard needs of the editor root. */
export interface LeaveGuardContext {
  /** The latest value of the dirty flag. */
  isDirty(): boolean;
  askConfirm(message: string): Promise<boolean>;
}

/** Answers whether the current document may be abandoned. */
export type ConfirmLeave = (message: string) => Promise<boolean>;

/** A `confirmLeave` over the context; failures of the question reach the caller. */
export function createLeaveGuard(ctx: LeaveGuardContext): ConfirmLeave {
  let open = false;
  return async (message) => {
    if (!ctx.isDirty()) return true;
    if (open) return false;
    open = true;
    try {
      return await ctx.askConfirm(message);
    } finally {
      open = false;
    }
  };
}
