// Every keyboard shortcut of the editor, defined once; key handlers, menu hints and the
// shortcut list all read this table.

export type ShortcutScope = 'app' | 'sheet' | 'timeline';

export interface ShortcutDef {
  id: string;
  scope: ShortcutScope;
  /** Every combination triggers the shortcut; the order matters for size presets. */
  keys: string[];
  /** How many of the first combinations are shown (default 1). */
  show?: number;
  /** Text shown instead of the combinations. */
  display?: string;
}

/** The fields of a keyboard event that matching reads. */
export interface KeyLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export const shortcutTable: readonly ShortcutDef[] = [
  { id: 'file.new', scope: 'app', keys: ['Ctrl+N'] },
  { id: 'file.open', scope: 'app', keys: ['Ctrl+O'] },
  { id: 'file.close', scope: 'app', keys: ['Ctrl+W'] },
  { id: 'file.save', scope: 'app', keys: ['Ctrl+S'] },
  { id: 'file.saveAs', scope: 'app', keys: ['Ctrl+Shift+S'] },
  { id: 'file.quit', scope: 'app', keys: ['Ctrl+Q'] },
  { id: 'edit.undo', scope: 'app', keys: ['Ctrl+Z'] },
  { id: 'edit.redo', scope: 'app', keys: ['Ctrl+Shift+Z', 'Ctrl+Y'], show: 2 },
  { id: 'view.sheet', scope: 'app', keys: ['Shift+1'] },
  { id: 'view.shotlist', scope: 'app', keys: ['Shift+2'] },
  { id: 'view.timeline', scope: 'app', keys: ['Shift+3'] },
  { id: 'help.shortcuts', scope: 'app', keys: ['Ctrl+Slash'] },
  { id: 'sheet.brush', scope: 'sheet', keys: ['B'] },
  { id: 'sheet.eraser', scope: 'sheet', keys: ['E'] },
  { id: 'sheet.line', scope: 'sheet', keys: ['U'] },
  { id: 'sheet.shape', scope: 'sheet', keys: ['Q'] },
  { id: 'sheet.fill', scope: 'sheet', keys: ['G'] },
  { id: 'sheet.text', scope: 'sheet', keys: ['T'] },
  { id: 'sheet.select', scope: 'sheet', keys: ['V'] },
  { id: 'sheet.zoomTool', scope: 'sheet', keys: ['Z'] },
  { id: 'sheet.rotate', scope: 'sheet', keys: ['R'] },
  { id: 'sheet.sizePreset', scope: 'sheet', keys: ['1', '2', '3', '4', '5'], display: '1 \u2013 5' },
  { id: 'sheet.sizeDown', scope: 'sheet', keys: ['BracketLeft'] },
  { id: 'sheet.sizeUp', scope: 'sheet', keys: ['BracketRight'] },
  { id: 'sheet.play', scope: 'sheet', keys: ['Space'] },
  { id: 'sheet.fit', scope: 'sheet', keys: ['Ctrl+0'] },
  { id: 'sheet.zoomIn', scope: 'sheet', keys: ['Ctrl+Equal', 'Ctrl+Plus', 'Ctrl+Semicolon'] },
  { id: 'sheet.zoomOut', scope: 'sheet', keys: ['Ctrl+Minus'] },
  { id: 'timeline.play', scope: 'timeline', keys: ['Space'] },
  { id: 'timeline.marker', scope: 'timeline', keys: ['M'] },
  { id: 'timeline.select', scope: 'timeline', keys: ['V'] },
  { id: 'timeline.blade', scope: 'timeline', keys: ['C'] },
  { id: 'timeline.cutStart', scope: 'timeline', keys: ['D'] },
  { id: 'timeline.markIn', scope: 'timeline', keys: ['B'] },
  { id: 'timeline.markOut', scope: 'timeline', keys: ['N'] },
  { id: 'timeline.clearInOut', scope: 'timeline', keys: ['Ctrl+Shift+X'] },
  { id: 'timeline.prevFrame', scope: 'timeline', keys: ['Left'] },
  { id: 'timeline.nextFrame', scope: 'timeline', keys: ['Right'] },
  { id: 'timeline.prev5', scope: 'timeline', keys: ['Shift+Left'] },
  { id: 'timeline.next5', scope: 'timeline', keys: ['Shift+Right'] },
  { id: 'timeline.start', scope: 'timeline', keys: ['Home'] },
  { id: 'timeline.end', scope: 'timeline', keys: ['End'] },
  {
    id: 'timeline.zoomIn',
    scope: 'timeline',
    keys: ['Equal', 'Plus', 'Ctrl+Equal', 'Ctrl+Plus', 'Ctrl+Semicolon'],
  },
  { id: 'timeline.zoomOut', scope: 'timeline', keys: ['Minus', 'Ctrl+Minus'] },
  { id: 'timeline.zoomReset', scope: 'timeline', keys: ['Backslash'] },
];

/** Mouse and pen gestures listed by the shortcut list after the keys. */
export const gestureIds: readonly string[] = [
  'pan',
  'wheelZoom',
  'zoomOut',
  'rotateSnap',
  'lineSnap',
  'shapeSquare',
  'shapeCenter',
  'rowMove',
  'rowSwap',
  'toolVariants',
  'sizeScrub',
  'dropImage',
];

const byId: ReadonlyMap<string, ShortcutDef> = new Map(shortcutTable.map((row) => [row.id, row]));

/** Character names: the event keys they match and how they are shown. Shift is not compared. */
const characterKeys: Record<string, { keys: string[]; shown: string }> = {
  Equal: { keys: ['='], shown: '=' },
  Minus: { keys: ['-'], shown: '-' },
  Plus: { keys: ['+'], shown: '+' },
  Semicolon: { keys: [';'], shown: ';' },
  BracketLeft: { keys: ['['], shown: '[' },
  BracketRight: { keys: [']'], shown: ']' },
  Backslash: { keys: ['\\', '\u00a5'], shown: '\\' },
  Slash: { keys: ['/'], shown: '/' },
};

const namedKeys: Record<string, { dom: string; shown: string }> = {
  Left: { dom: 'ArrowLeft', shown: '\u2190' },
  Right: { dom: 'ArrowRight', shown: '\u2192' },
  Home: { dom: 'Home', shown: 'Home' },
  End: { dom: 'End', shown: 'End' },
};

function matchesCombo(event: KeyLike, combo: string): boolean {
  const parts = combo.split('+');
  // "Ctrl+Plus" splits into "Ctrl" and "Plus"; a combination never holds a literal "+".
  const name = parts[parts.length - 1];
  const mods = new Set(parts.slice(0, -1));
  if ((event.ctrlKey || event.metaKey) !== mods.has('Ctrl')) return false;
  if (event.altKey !== mods.has('Alt')) return false;

  const character = characterKeys[name];
  if (character) return character.keys.includes(event.key);

  const shift = mods.has('Shift');
  if (event.shiftKey !== shift) return false;

  if (name === 'Space') return event.code === 'Space' || event.key === ' ';
  const named = namedKeys[name];
  if (named) return event.key === named.dom;
  if (/^[0-9]$/.test(name)) {
    return event.code === `Digit${name}` || event.code === `Numpad${name}` || (!shift && event.key === name);
  }
  if (/^[A-Z]$/.test(name)) return event.code === `Key${name}` || event.key.toUpperCase() === name;
  return event.key === name;
}

/** Index of the first combination of shortcut `id` that the event matches, or -1. */
export function shortcutKeyIndex(event: KeyLike, id: string): number {
  const row = byId.get(id);
  if (!row) return -1;
  return row.keys.findIndex((combo) => matchesCombo(event, combo));
}

/** True when the event triggers shortcut `id`. */
export function matchesShortcut(event: KeyLike, id: string): boolean {
  return shortcutKeyIndex(event, id) >= 0;
}

/** The display text of one combination: "Ctrl+Equal" → "Ctrl+=". */
export function displayKeyCombo(combo: string): string {
  return combo
    .split('+')
    .map((part) => characterKeys[part]?.shown ?? namedKeys[part]?.shown ?? part)
    .join('+');
}

/** The hint text of shortcut `id`; empty for an unknown id. */
export function shortcutLabel(id: string): string {
  const row = byId.get(id);
  if (!row) return '';
  if (row.display !== undefined) return row.display;
  return row.keys
    .slice(0, row.show ?? 1)
    .map(displayKeyCombo)
    .join(' / ');
}
