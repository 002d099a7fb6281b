// Copies into a saved project's folder run in the editing session's lane, so an import never
// writes a file while a save of the same folder is writing or cleaning it.

import type { SerialRun } from '../shell/editor/serialQueue';

/** Stores a reference picture in a project folder. */
export type RefImport = (dir: string, dataUrl: string, refName: string, cutId: string) => Promise<unknown>;

/** The reference-picture copy bound to a lane; without a copy to make it settles with nothing. */
export function refImportInLane(lane: SerialRun, importRef: RefImport | undefined): RefImport {
  return (dir, dataUrl, refName, cutId) => lane(() => (importRef ? importRef(dir, dataUrl, refName, cutId) : null));
}
