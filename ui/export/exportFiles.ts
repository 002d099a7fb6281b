// Export files on their way to the host: one whole file as a raw body, batches of files as
// Base64 entries in calls of bounded size, and the browser preview's download instead.

import { invokeWithBody } from '../host/bytes';
import { invoke } from '../host/host';
import type { FileEntry } from '../host/commands';

/**
 * The most Base64 text one `write_files_to_dir` call carries. A project's pictures can add up
 * to more than the bridge and the host's JSON reader handle well in one request; a single
 * larger file still goes alone.
 */
export const writeBatchLimit = 64 * 1024 * 1024;

/** The entries cut into runs of at most `limit` Base64 characters each, in order. */
export function batchEntries(files: readonly FileEntry[], limit: number = writeBatchLimit): FileEntry[][] {
  const batches: FileEntry[][] = [];
  let current: FileEntry[] = [];
  let size = 0;
  for (const file of files) {
    if (current.length > 0 && size + file.base64.length > limit) {
      batches.push(current);
      current = [];
      size = 0;
    }
    current.push(file);
    size += file.base64.length;
  }
  if (current.length > 0 || batches.length === 0) batches.push(current);
  return batches;
}

/**
 * Writes the files below `dir` with `write_files_to_dir`, one call per batch, in order. The
 * first failing call fails the whole write; files of earlier calls stay written.
 */
export async function writeFilesToDir(
  dir: string,
  files: readonly FileEntry[],
  limit: number = writeBatchLimit,
): Promise<void> {
  for (const batch of batchEntries(files, limit)) await invoke('write_files_to_dir', { dir, files: batch });
}

/** Writes one whole file to a full path the user chose. */
export function writeBinaryFile(path: string, bytes: Uint8Array): Promise<unknown> {
  return invokeWithBody('write_binary_bytes', bytes, { 'x-path': path });
}

/** Offers bytes as a download in the browser preview; the address is released after 10 s. */
export function downloadBytes(bytes: Uint8Array, name: string, mime: string): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mime }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}
