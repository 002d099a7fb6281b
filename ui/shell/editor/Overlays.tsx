// What lies over the editor: the dimming layer while the Hub is open, the hold while rows
// move, and the busy overlay with its label.

import { editorServices } from '../../editor/editorServices';
import { useStoreValue } from '../../editor/useStoreValue';
import type { EditorRoot } from './useEditorRoot';

/** The overlays of the editor window, in stacking order. */
export function Overlays({ root }: { root: EditorRoot }) {
  const { native, editor } = root;
  const hubMode = useStoreValue(editor, (s) => s.hubMode);
  const busyLabel = useStoreValue(editor, (s) => s.busyLabel);
  const rowPlanHold = useStoreValue(editor, (s) => s.rowPlanHold);
  return (
    <>
      {native && hubMode !== null && (
        <div
          className="hub-behind"
          onClick={() => editorServices().hub?.open(hubMode, () => editor.set({ hubMode: null }))}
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
