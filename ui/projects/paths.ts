// Path strings as the page builds and takes them apart before it sends them to the host.
// Paths may come from Windows ("\") or from anywhere else ("/"), so both count as separators;
// nothing here touches the disk.

/** The extension of a project's manifest. */
export const projectExtension = '.tspl';

/** A path split at its last separator. */
export interface SplitPath {
  dir: string;
  name: string;
}

/** Splits at the last "\" or "/"; without a separator the dir is empty and the name is the whole path. */
export function splitPath(path: string): SplitPath {
  const at = Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
  return at < 0 ? { dir: '', name: path } : { dir: path.slice(0, at), name: path.slice(at + 1) };
}

/**
 * Joins parts onto a base with the base's own separator: "\" when the base holds one or holds no
 * "/" at all, else "/". Trailing separators of the base go; the parts are used as given.
 */
export function joinPath(base: string, ...parts: string[]): string {
  const separator = base.includes('\\') || !base.includes('/') ? '\\' : '/';
  return [base.replace(/[\\/]+$/, ''), ...parts].join(separator);
}

/** The file name without its last extension; a name ending in a dot keeps it. */
export function fileBaseName(path: string): string {
  return splitPath(path).name.replace(/\.[^.]+$/, '');
}

/** The folder part of a path; empty when there is none. */
export function dirName(path: string): string {
  return splitPath(path).dir;
}

/**
 * The key the page compares folders and project-relative paths by: the full, locale-independent
 * lower case, the same mapping the host uses for its reference keys.
 */
export function pathKey(text: string): string {
  return text.toLowerCase();
}

/** The manifest path for a path chosen in the save dialog: a folder of its own, holding its namesake ".tspl". */
export function projectPathFor(chosen: string): string {
  const tail = chosen.slice(-projectExtension.length);
  const rest = tail.toLowerCase() === projectExtension ? chosen.slice(0, -projectExtension.length) : chosen;
  return joinPath(rest, splitPath(rest).name + projectExtension);
}
