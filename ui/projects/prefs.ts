// The user's preferences that hold for every project, kept in the web view's local storage as
// one record. Whatever is stored is read through `normalizePreferences`, so a hand-edited or
// older record never reaches the autosave schedule out of bounds.

/** The preferences record. */
export interface Preferences {
  /** Save automatically when there are changes. */
  autosave: boolean;
  /** Minutes between automatic saves, 1 to 60. */
  autosaveMin: number;
  /** Autosave files kept per project, 1 to 30. */
  autosaveKeep: number;
  /** After Effects release year to hand off to; 0 is the newest installed. */
  aeYear: number;
}

/** Local-storage key of the record. */
export const preferencesStorageKey = 'tessaplan.prefs.v1';

/** The record used when nothing usable is stored. */
export const defaultPreferences: Readonly<Preferences> = Object.freeze({
  autosave: true,
  autosaveMin: 15,
  autosaveKeep: 10,
  aeYear: 0,
});

// A stored value as a number: numbers stay, decimal texts are read (blank text is 0),
// booleans and null count as 1 and 0; anything else is no number.
function storedNumber(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (value === null) return 0;
  if (typeof value === 'string') {
    const text = value.trim();
    if (text === '') return 0;
    return /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(text) ? Number(text) : Number.NaN;
  }
  return Number.NaN;
}

// Rounded halves upward, clamped into the bounds; the default when no finite number results.
function boundedInteger(value: unknown, low: number, high: number, fallback: number): number {
  const rounded = Math.floor(storedNumber(value) + 0.5);
  return Number.isFinite(rounded) ? Math.min(high, Math.max(low, rounded)) : fallback;
}

/** Any value as a preferences record: each field read on its own, bad fields at their default or nearest bound. */
export function normalizePreferences(value: unknown): Preferences {
  const record: Record<string, unknown> =
    typeof value === 'object' && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : {};
  return {
    autosave: typeof record.autosave === 'boolean' ? record.autosave : defaultPreferences.autosave,
    autosaveMin: boundedInteger(record.autosaveMin, 1, 60, defaultPreferences.autosaveMin),
    autosaveKeep: boundedInteger(record.autosaveKeep, 1, 30, defaultPreferences.autosaveKeep),
    aeYear: boundedInteger(record.aeYear, 0, 2100, defaultPreferences.aeYear),
  };
}

/** The stored preferences, normalised; the defaults when storage or its text cannot be read. */
export function loadPreferences(): Preferences {
  try {
    const stored = globalThis.localStorage.getItem(preferencesStorageKey);
    return normalizePreferences(stored === null ? {} : JSON.parse(stored));
  } catch {
    return { ...defaultPreferences };
  }
}

/** Stores the record, normalised; a storage failure keeps the values for this run only. */
export function savePreferences(preferences: Preferences): void {
  try {
    globalThis.localStorage.setItem(preferencesStorageKey, JSON.stringify(normalizePreferences(preferences)));
  } catch {
    // the running editor keeps what the caller holds
  }
}
