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
