// Whether the document differs from what was last saved. The undo manager covers every
// change that has an undo entry; the signature covers the parts of the document that
// change without one (sound tracks, markers, In/Out, the sound column, layer properties).

import type { Project } from '../model/records';

/**
 * The JSON text of the parts of a project that change without an undo entry: sound tracks,
 * markers, the sound column switch, per page its layers' id, visibility, opacity and name,
 * and the In/Out range. Names and In/Out are here because renaming a layer or setting
 * In/Out alone would otherwise let the project close without asking.
 */
export function dirtySignature(project: Project): string {
  return JSON.stringify([
    project.audioTracks ?? [],
    project.markers ?? [],
    project.showSound,
    project.sheet.pages.map((page) => page.layers.map((l) => [l.id, l.visible, l.opacity, l.name])),
    project.inOut ?? null,
  ]);
}

/** The signature of each project value, computed once per project object. */
export function createSignatureMemo(
  sign: (project: Project) => string = dirtySignature,
): (project: Project) => string {
  const known = new WeakMap<Project, string>();
  return (project) => {
    let signature = known.get(project);
    if (signature === undefined) {
      signature = sign(project);
      known.set(project, signature);
    }
    return signature;
  };
}

/** The signals the dirty rule combines. */
export interface DirtyInputs {
  /** The session's undo manager reports a difference from the saved state. */
  undoDirty: boolean;
  /** The project came from an autosave, a ".prev" copy or a conversion and is not saved since. */
  loadedUnsaved: boolean;
  /** `dirtySignature` of the current project. */
  signature: string;
  /** `dirtySignature` of the project last saved or made current. */
  savedSignature: string;
}

/** The dirty rule: any of the undo manager, a load that is not saved yet, or a changed signature. */
export function documentDirty(inputs: DirtyInputs): boolean {
  return inputs.undoDirty || inputs.loadedUnsaved || inputs.signature !== inputs.savedSignature;
}
