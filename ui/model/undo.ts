// The undo history of one editing session: bounded stacks of entries and the record of
// whether the document differs from its last saved state.

/** One change the user can take back. */
export interface UndoEntry {
  /** Names the change; nothing shows it to the user. */
  label: string;
  /** Memory the entry holds, as its maker estimates it; only the byte limit reads it. */
  bytes: number;
  undo: () => void | Promise<void>;
  redo: () => void | Promise<void>;
}

/** Most entries on the undo stack. */
export const undoMaxEntries = 100;
/** Most bytes held by both stacks together. */
export const undoMaxBytes = 300 * 1024 * 1024;

/** The position a save began at, taken before it writes and passed to `markSaved` after. */
export interface SavePoint {
  top: UndoEntry | null;
  /** How many entries the limits had dropped when the point was taken. */
  dropCount?: number;
}

/** An entry holding no memory of its own. */
export function undoEntry(label: string, redo: UndoEntry['redo'], undo: UndoEntry['undo']): UndoEntry {
  return { label, bytes: 0, undo, redo };
}

/** Undo and redo stacks with count and byte limits and a saved mark. */
export class UndoManager {
  readonly maxCount: number;
  readonly maxBytes: number;
  private undoStack: UndoEntry[] = [];
  private redoStack: UndoEntry[] = [];
  private listeners = new Set<() => void>();
  private version = 0;
  private savedTop: UndoEntry | null = null;
  private savedLost = false;
  private dropCount = 0;

  constructor(maxCount = undoMaxEntries, maxBytes = undoMaxBytes) {
    this.maxCount = maxCount;
    this.maxBytes = maxBytes;
  }

  /** The newest entry of the undo stack, or null. */
  get top(): UndoEntry | null {
    return this.undoStack[this.undoStack.length - 1] ?? null;
  }

  /** Whether the document differs from its last saved state. */
  get isDirty(): boolean {
    return this.savedLost || this.top !== this.savedTop;
  }

  /** Whether there is an entry to undo. */
  get canUndo(): boolean {
    return this.undoStack.length > 0;
  }

  /** Whether there is an entry to redo. */
  get canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  /** Records a change that has already been made; discards every redo entry. */
  push(entry: UndoEntry): void {
    this.redoStack = [];
    this.undoStack.push(entry);
    this.applyLimits();
    this.notify();
  }

  /** Takes back the newest change; false when there is none. A failing entry is lost. */
  async undo(): Promise<boolean> {
    return this.step(this.undoStack, this.redoStack, (e) => e.undo());
  }

  /** Makes the last undone change again; false when there is none. A failing entry is lost. */
  async redo(): Promise<boolean> {
    return this.step(this.redoStack, this.undoStack, (e) => e.redo());
  }

  /** The position to pass to `markSaved` when the save has succeeded. */
  savePoint(): SavePoint {
    return { top: this.top, dropCount: this.dropCount };
  }

  /** Records the saved state: at the given save point, or at the current top. */
  markSaved(at?: SavePoint): void {
    if (at) {
      this.savedTop = at.top;
      this.savedLost = at.top
        ? !this.undoStack.includes(at.top) && !this.redoStack.includes(at.top)
        : // Saved with an empty stack: any entry dropped since makes that state unreachable.
          at.dropCount !== undefined && this.dropCount > at.dropCount;
    } else {
      this.savedTop = this.top;
      this.savedLost = false;
    }
    this.notify();
  }

  /** Keeps the document dirty until the next save (after a half-done change). */
  markUnsaved(): void {
    this.savedLost = true;
    this.notify();
  }

  /** Empties both stacks; a document that was dirty stays dirty until the next save. */
  clear(): void {
    const dirty = this.isDirty;
    this.undoStack = [];
    this.redoStack = [];
    this.savedTop = null;
    this.savedLost = dirty;
    this.notify();
  }

  /** Calls the listener on every change; answers the function that stops it. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** A counter raised on every change of the history or of the saved mark. */
  getVersion(): number {
    return this.version;
  }

  private async step(
    from: UndoEntry[],
    to: UndoEntry[],
    run: (e: UndoEntry) => void | Promise<void>,
  ): Promise<boolean> {
    const entry = from.pop();
    if (!entry) return false;
    try {
      await run(entry);
    } catch (error) {
      // The document may be half changed: the saved state can no longer be reached.
      this.savedLost = true;
      this.notify();
      throw error;
    }
    to.push(entry);
    this.notify();
    return true;
  }

  private applyLimits(): void {
    let bytes = 0;
    for (const e of this.undoStack) bytes += e.bytes;
    for (const e of this.redoStack) bytes += e.bytes;
    while (this.undoStack.length > 1 && (this.undoStack.length > this.maxCount || bytes > this.maxBytes)) {
      const dropped = this.undoStack.shift()!;
      bytes -= dropped.bytes;
      this.dropCount++;
      // Saved with an empty stack, the dropped change can never be undone back to it;
      // saved at the dropped entry, that entry is gone.
      if (this.savedTop === null || dropped === this.savedTop) this.savedLost = true;
    }
  }

  private notify(): void {
    this.version++;
    for (const l of [...this.listeners]) l();
  }
}
