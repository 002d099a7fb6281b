// A size typed into the tool bar's or the option bar's size field.

import { clampToolSize } from '../brushes';

/** A typed size text as a size, or null: only a finite number above 0 is taken. */
export function readSizeText(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? clampToolSize(n) : null;
}
