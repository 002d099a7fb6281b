// What lies over the editor: the dimming layer while the Hub is open, the hold while rows
// move, and the busy overlay with its label.

import { editorServices } from './editorServices';
import type { EditorRoot } from './useEditorRoot';

/** The overlays of the editor window, in stacking order. */
export function Overlays({ root }: { root: EditorRoot }) {
  const { hubMode, native, busyLabel, rowPlanHold, setHubMode } = root;
  return (
    <>
      {native && hubMode !== null && (
        <div
          className="hub-behind"
          onClick={() => editorServices().hub?.open(hubMode, () => setHubMode(null))}
        />
      )}
      {rowPlanHold && busyLabel === null && <div className="lt-hold" aria-busy="true" />}
      {busyLabel !== null && (
        <div className="lt-busy" aria-busy="true">
          <span>{busyLabel}</span>
        </div>
      )}
    </>
  );
}
