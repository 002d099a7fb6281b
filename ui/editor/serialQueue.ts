// The editing session's serial lane: long operations (saves, autosaves, undo and redo, row
// moves, page deletion, cut generation) run strictly one after another, so none of them
// ever sees the document half changed by another.

/** Runs an operation after every operation queued before it has settled; answers its own result. */
export type SerialRun = <T>(operation: () => Promise<T> | T) => Promise<T>;

/**
 * A new lane. A failing operation fails only its own caller's promise; the operations
 * queued behind it still run. There is no cancel, time-out or length limit.
 */
export function createSerialQueue(): SerialRun {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(operation: () => Promise<T> | T): Promise<T> => {
    const result = tail.then(() => operation());
    tail = result.catch(() => undefined);
    return result;
  };
}

/** Settles once everything queued on the lane before this call has settled. */
export function waitForLane(lane: (operation: () => Promise<void> | void) => Promise<void>): Promise<void> {
  return lane(() => undefined).catch(() => undefined);
}
