// Long operations (row moves, bringing back a deleted page, cuts from markers) wait for the
// raster store between their steps, while short edits (cell texts, layer visibility,
// markers) are applied at once. Such an operation computes its result from the project it
// started with; `rebaseEdits` lays that result over the project as it is by then, so an
// edit made while the operation waited is kept instead of being replaced by a stale copy.

import { sortCuts, type Page, type Project } from './records';

type Fields = Record<string, unknown>;

// Three-way merge of one record: the operation's changes, and over them every field edited meanwhile.
function mergeFields<T extends object>(start: T, ours: T, theirs: T): T {
  if (theirs === start) return ours;
  if (ours === start) return theirs;
  const s = start as Fields;
  const t = theirs as Fields;
  const out: Fields = { ...(ours as Fields) };
  for (const key of new Set([...Object.keys(s), ...Object.keys(t)])) {
    if (t[key] === s[key]) continue;
    if (t[key] === undefined) delete out[key];
    else out[key] = t[key];
  }
  return out as T;
}

// Three-way merge of a list of records by id, in the operation's order. What the operation
// removed stays removed, what it made stays; records made meanwhile are appended and
// records removed meanwhile stay removed.
function mergeList<T extends { id: string }>(
  start: readonly T[],
  ours: readonly T[],
  theirs: readonly T[],
  item: (start: T, ours: T, theirs: T) => T,
): T[] {
  if (theirs === start) return ours as T[];
  if (ours === start) return theirs as T[];
  const before = new Map(start.map((x) => [x.id, x]));
  const now = new Map(theirs.map((x) => [x.id, x]));
  const out: T[] = [];
  for (const x of ours) {
    const s = before.get(x.id);
    if (!s) out.push(x);
    else {
      const t = now.get(x.id);
      if (t) out.push(item(s, x, t));
    }
  }
  const made = new Set(ours.map((x) => x.id));
  for (const x of theirs) if (!before.has(x.id) && !made.has(x.id)) out.push(x);
  return out;
}

function mergePage(start: Page, ours: Page, theirs: Page): Page {
  if (theirs === start) return ours;
  const merged = mergeFields(start, ours, theirs);
  return { ...merged, layers: mergeList(start.layers, ours.layers, theirs.layers, mergeFields) };
}

/**
 * The result `ours` that an operation computed from `start`, with every edit made to the
 * project since (`theirs`) laid over it. Where both changed one field of one record, the
 * later edit wins.
 */
export function rebaseEdits(start: Project, ours: Project, theirs: Project): Project {
  if (theirs === start) return ours;
  if (ours === start) return theirs;
  const merged = mergeFields(start, ours, theirs);
  const pages = mergeList(start.sheet.pages, ours.sheet.pages, theirs.sheet.pages, mergePage).map((p, i) =>
    p.index === i ? p : { ...p, index: i },
  );
  const pageIds = new Set(pages.map((p) => p.id));
  const cuts = mergeList(start.cuts, ours.cuts, theirs.cuts, mergeFields).filter((c) =>
    pageIds.has(c.pageId),
  );
  return {
    ...merged,
    sheet: { ...mergeFields(start.sheet, ours.sheet, theirs.sheet), pages },
    cuts: sortCuts(cuts, pages),
  };
}
