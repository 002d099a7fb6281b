// The timeline view's body: the timeline over the root's store and the session's sound, with
// the cut previews brought up to date while it is shown.

import { useCallback, useEffect, useSyncExternalStore } from 'react';
import { useStoreValue } from '../../editor/useStoreValue';
import { Timeline } from '../../timeline/Timeline';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot } from './useEditorRoot';
import type { TimelineRoot } from './useTimelineRoot';

/** The body of the "timeline" view. */
export function TimelineView({
  root,
  commands,
  timeline,
}: {
  root: EditorRoot;
  commands: EditorCommands;
  timeline: TimelineRoot;
}) {
  const session = useStoreValue(root.editor, (s) => s.session);
  const cuts = useStoreValue(root.editor, (s) => s.project.cuts);
  const inkTick = useStoreValue(root.editor, (s) => s.inkTick);
  const subscribe = useCallback((listener: () => void) => session.store.subscribe(listener), [session]);
  const rasterVersion = useSyncExternalStore(subscribe, () => session.store.getVersion());
  const { refreshPreviews, previewRev } = timeline;
  useEffect(() => {
    void refreshPreviews();
  }, [refreshPreviews, cuts, rasterVersion, inkTick, previewRev]);

  return (
    <div className="lt-body lt-timeline">
      <Timeline
        store={timeline.store}
        audio={session.audio}
        onCutDoubleClick={timeline.onCutDoubleClick}
        onDropAudio={(files) => void commands.addAudioFiles(files)}
      />
    </div>
  );
}
