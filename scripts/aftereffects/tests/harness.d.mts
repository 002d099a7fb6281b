// Types of the fake After Effects harness, for the web document's tests that run the scripts
// the hand-off writes.

export interface FakeItem {
  name: string;
  comment: string;
  layers: { _list: { name: string; enabled: boolean }[] };
}

export interface FakeAfterEffects {
  app: { project: { comps(): FakeItem[] } };
  alerts: string[];
  undo: { depth: number; groups: string[] };
  context: Record<string, unknown>;
  /** Runs a script file in the fake. */
  run(file: string): void;
}

export interface FakeDialog {
  all(): { type: string; text: string }[];
}

export function afterEffects(options?: {
  es5?: boolean;
  userData?: string;
  isoLanguage?: string;
  ui?: { dialog?(window: FakeDialog): number; openDialog?(): unknown };
  globals?: Record<string, unknown>;
}): FakeAfterEffects;

export function tempDir(prefix?: string): string;
export function pngOfSize(width: number, height: number): Uint8Array;
