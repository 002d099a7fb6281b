// A process and everything it started (the program or a minimal window with the engine's web
// and network processes), found through /proc by parent, and their memory.

import { readdirSync, readFileSync } from 'node:fs';

/** Process ids of `root` and everything below it. */
export function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  const all = [];
  const visit = (pid) => {
    all.push(pid);
    for (const child of children.get(pid) || []) visit(child);
  };
  visit(root);
  return all;
}

/**
 * {name, rss, pss} in KiB of each process of the tree below `root`: resident set (shared
 * pages counted in every process) and proportional set (shared pages split between them).
 */
export function treeMemory(root) {
  const out = [];
  for (const pid of processTree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] || 0);
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      out.push({ name, rss: field('Rss'), pss: field('Pss') });
    } catch {
      // ended meanwhile
    }
  }
  return out;
}

// glibc gives each thread that allocates its own heap, reserved 64 MiB-aligned.
const ARENA_ALIGN = 64 * 1024 * 1024;

// The script engine reserves areas of many gigabytes up front (its array buffers' contents
// among them); nothing else maps that much at once.
const RESERVED_BYTES = 2 ** 32;

/**
 * The anonymous memory of one process (resident KiB) by where it lies: `large` in mappings of
 * at least `largeBytes` each (page-size canvases and pixel buffers, which the allocator maps
 * one by one), `reserved` in the script engine's reserved areas (array buffers), `heap` in the
 * main thread's allocator heap, `arenas` in other threads' allocator heaps, `other` elsewhere
 * (the script engine's heap among it); and `file`, resident file pages.
 */
export function memoryParts(pid, largeBytes) {
  const parts = { large: 0, reserved: 0, heap: 0, arenas: 0, other: 0, file: 0 };
  let smaps;
  try {
    smaps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return null;
  }
  for (const block of smaps.split(/\n(?=[0-9a-f]+-[0-9a-f]+ )/)) {
    const head = block.slice(0, block.indexOf('\n'));
    const [start, end] = head
      .split(' ')[0]
      .split('-')
      .map((hex) => parseInt(hex, 16));
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(block)?.[1] || 0);
    const [rss, anon] = [field('Rss'), field('Anonymous')];
    parts.file += rss - anon;
    if (anon === 0) continue;
    if (head.endsWith('[heap]')) parts.heap += anon;
    else if (start % ARENA_ALIGN === 0 && /rw-p 00000000 00:00 0\s*$/.test(head)) parts.arenas += anon;
    else if (end - start >= RESERVED_BYTES) parts.reserved += anon;
    else if (end - start >= largeBytes) parts.large += anon;
    else parts.other += anon;
  }
  return parts;
}
