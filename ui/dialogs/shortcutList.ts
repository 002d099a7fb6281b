// The shortcut list as the dialog shows it: the table's shortcuts grouped by scope, then the
// mouse and pen gestures, filtered by a search over names, how-to texts and key combinations.

import { displayKeyCombo, gestureIds, shortcutTable, type ShortcutScope } from '../editor/shortcuts';

type Translate = (key: string) => string;

/** One row: a shortcut with its combinations, or a gesture with its how-to text. */
export interface ShortcutRow {
  id: string;
  name: string;
  /** Key combinations in table form ("Ctrl+Equal"); empty for a gesture. */
  combos: string[];
  /** A gesture's how-to text. */
  how?: string;
}

/** One titled group of rows. */
export interface ShortcutGroup {
  id: ShortcutScope | 'gesture';
  title: string;
  rows: ShortcutRow[];
}

const scopes: readonly ShortcutScope[] = ['app', 'sheet', 'timeline'];

/** Every group with its rows, in the current language. */
export function shortcutGroups(t: Translate): ShortcutGroup[] {
  const groups: ShortcutGroup[] = scopes.map((scope) => ({
    id: scope,
    title: t(`shortcuts.group.${scope}`),
    rows: shortcutTable
      .filter((row) => row.scope === scope)
      .map((row) => ({
        id: row.id,
        name: t(`shortcuts.name.${row.id}`),
        combos: row.display !== undefined ? [row.display] : row.keys.slice(0, row.show ?? 1),
      })),
  }));
  groups.push({
    id: 'gesture',
    title: t('shortcuts.group.gesture'),
    rows: gestureIds.map((id) => ({
      id,
      name: t(`shortcuts.gesture.${id}.name`),
      combos: [],
      how: t(`shortcuts.gesture.${id}.how`),
    })),
  });
  return groups;
}

function rowMatches(row: ShortcutRow, needle: string): boolean {
  if (row.name.toLowerCase().includes(needle)) return true;
  if (row.how !== undefined && row.how.toLowerCase().includes(needle)) return true;
  return row.combos.some((combo) => displayKeyCombo(combo).toLowerCase().includes(needle));
}

/** The groups that keep a row for the search text; every group for a blank search. */
export function filterShortcutGroups(groups: readonly ShortcutGroup[], search: string): ShortcutGroup[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return [...groups];
  return groups
    .map((group) => ({ ...group, rows: group.rows.filter((row) => rowMatches(row, needle)) }))
    .filter((group) => group.rows.length > 0);
}

/** The key caps of one combination: split at each "+" that is not the last character. */
export function keyCapParts(combo: string): string[] {
  const shown = displayKeyCombo(combo);
  const parts: string[] = [];
  let current = '';
  for (let i = 0; i < shown.length; i += 1) {
    const ch = shown[i];
    if (ch === '+' && current !== '' && i < shown.length - 1) {
      parts.push(current);
      current = '';
    } else {
      current += ch;
    }
  }
  if (current !== '') parts.push(current);
  return parts;
}
