// The editor root's side of the timeline: the cut previews it shows, the store through which
// it changes the project, cut splits and length edits, and the sound engine of the current
// session (stopped when its project is left).

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { findCutAt, slotOfCut, type Project } from '../../model/records';
import { useStoreValue } from '../../editor/useStoreValue';
import type { AudioTrack, InOut } from '../../model/timelineRecords';
import { createLengthEditor, splitCutAt } from '../../timeline/cutTiming';
import { renderCutPicture } from '../../export/cutPictures';
import { createTimelineStore } from '../../timeline/timelineStore';
import { pictureSize, toVideoProject } from '../../timeline/videoProject';
import { cutBlocks, minSpanSec } from '../../timeline/timelineLayout';
import { logError } from '../../host/errorLog';
import type { EditorCommands } from './useEditorCommands';
import type { EditorRoot } from './useEditorRoot';

/** Width of a cut preview in px. */
export const previewWidth = 960;

// A 32-bit FNV-1a hash of a text: the cache key tells reference images apart by content.
function textHash(text: string): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return (h >>> 0).toString(36);
}

/** The project's tracks after the timeline published the engine's: paths kept, tracks that could not be read kept. */
export function publishedTracks(
  list: readonly AudioTrack[],
  previous: readonly AudioTrack[] | undefined,
  unreadable: readonly string[],
): AudioTrack[] {
  const byId = new Map((previous ?? []).map((track) => [track.id, track]));
  const next = list.map((track) => {
    const relPath = track.relPath ?? byId.get(track.id)?.relPath;
    return relPath === undefined ? track : { ...track, relPath };
  });
  const held = new Set(list.map((track) => track.id));
  // A track whose sound could not be read at opening is not in the engine; its file stays referenced.
  const kept = (previous ?? []).filter(
    (track) => !held.has(track.id) && track.relPath !== undefined && unreadable.includes(track.relPath),
  );
  return [...next, ...kept];
}

/** The project with the In/Out range set, or removed for a range with neither end. */
export function withInOut(project: Project, range: InOut | null | undefined): Project {
  const { inOut: _old, ...rest } = project;
  return range && (range.inSec !== undefined || range.outSec !== undefined)
    ? { ...rest, inOut: range }
    : rest;
}

/** The root's timeline wiring. */
export function useTimelineRoot(root: EditorRoot, commands: EditorCommands) {
  const { editor } = root;
  const session = useStoreValue(editor, (s) => s.session);
  const project = useStoreValue(editor, (s) => s.project);
  const editorView = useStoreValue(editor, (s) => s.view);
  const selectedRow = useStoreValue(editor, (s) => s.selectedRow);
  const latestProject = useCallback(() => editor.getState().project, [editor]);
  const cache = useRef(new Map<string, { key: string; url: string }>());
  const refHashes = useRef(new Map<string, { ref: string; hash: string }>());
  const batching = useRef(false);
  const [previewRev, setPreviewRev] = useState(0);
  const timelineShown = useRef(false);
  if (editorView === 'timeline') timelineShown.current = true;

  // The engine of a project that is left stops; the next one plays from 0 with its own cuts' length.
  useEffect(() => {
    const latest = latestProject();
    if (timelineShown.current)
      session.audio.setFallbackDuration(Math.max(cutBlocks(latest.cuts, latest.fps).total, minSpanSec));
    session.audio.seek(0);
    return () => session.audio.stop();
  }, [session, latestProject]);

  // Rendering previews may have made other pages live: the sheet's drawing target is found again.
  const lastView = useRef(editorView);
  useEffect(() => {
    if (lastView.current === 'timeline' && editorView === 'sheet') void root.refreshTarget();
    lastView.current = editorView;
  }, [editorView, root]);

  const previewKey = useCallback(
    (latest: Project, cutId: string): string | null => {
      const cut = latest.cuts.find((c) => c.id === cutId);
      if (!cut) return null;
      const page = latest.sheet.pages.find((p) => p.id === cut.pageId);
      let refHash = '0';
      if (cut.refImage) {
        const known = refHashes.current.get(cut.id);
        if (known && known.ref === cut.refImage) refHash = known.hash;
        else {
          refHash = textHash(cut.refImage);
          refHashes.current.set(cut.id, { ref: cut.refImage, hash: refHash });
        }
      }
      return [
        cut.pageId,
        cut.row,
        page ? session.store.contentRevision(page.id) : -1,
        refHash,
        cut.refOpacity ?? 50,
      ].join(':');
    },
    [session],
  );

  /** Renders the previews whose key changed, one lane operation per cut. */
  const refreshPreviews = useCallback(async () => {
    if (batching.current) return;
    const owner = session;
    const stale = latestProject().cuts.filter(
      (cut) => cache.current.get(cut.id)?.key !== previewKey(latestProject(), cut.id),
    );
    if (stale.length === 0) return;
    batching.current = true;
    try {
      for (const { id } of stale) {
        if (editor.getState().session !== owner) break;
        await owner.exclusive(async () => {
          const latest = latestProject();
          const cut = latest.cuts.find((c) => c.id === id);
          const key = previewKey(latest, id);
          if (!cut || key === null) return;
          try {
            const canvas = await renderCutPicture(owner.store, latest, cut, previewWidth);
            cache.current.set(id, { key, url: canvas.toDataURL('image/jpeg', 0.85) });
            canvas.width = 0;
            canvas.height = 0;
          } catch (error) {
            logError('timeline preview', error);
            cache.current.set(id, { key, url: '' });
          }
        });
      }
    } finally {
      batching.current = false;
      setPreviewRev((n) => n + 1);
      void root.refreshTarget();
    }
  }, [session, previewKey, latestProject, editor, root]);

  const lengthEdit = useMemo(
    () =>
      createLengthEditor({
        project: latestProject,
        commit: (next) => editor.commitIn(session, next),
        undo: session.undo,
        now: () => Date.now(),
      }),
    [session, latestProject, editor],
  );

  const selectedCutId = selectedRow
    ? (findCutAt(project, selectedRow.pageId, selectedRow.row)?.id ?? null)
    : null;
  const size = useMemo(() => pictureSize(project), [project.aspectRatio, project.resolutionK]);

  const store = useMemo(() => {
    const pictures = new Map([...cache.current].map(([id, entry]) => [id, entry.url]));
    return createTimelineStore(toVideoProject(project, pictures, size), {
      currentCutId: selectedCutId,
      selectCut: (id) => {
        const cut = latestProject().cuts.find((c) => c.id === id);
        if (!cut) return;
        editor.set({ currentPageId: cut.pageId, selectedRow: { pageId: cut.pageId, row: cut.row } });
      },
      moveCut: (from, to) => void commands.moveCut(from, to),
      setCutDurationSec: lengthEdit,
      splitCutAt: (id, offset) => {
        splitCutAt(
          {
            project: latestProject,
            commit: (next) => editor.commitIn(session, next),
            store: session.store,
            tombstones: session.tombstones,
            undo: session.undo,
            lane: session.exclusive,
            usedSlots: () => editor.getState().usedSlots,
          },
          id,
          offset,
        ).catch((error: unknown) => logError('split cut', error));
      },
      setMarkers: (update) => editor.updateProject((p) => ({ ...p, markers: update(p.markers ?? []) })),
      setAudioTracks: (list) =>
        editor.updateProject((p) => ({
          ...p,
          audioTracks: publishedTracks(list, p.audioTracks, session.unreadable),
        })),
      setInOut: (range) => editor.updateProject((p) => withInOut(p, range)),
    });
    // The preview revision brings in the pictures of a finished batch.
  }, [project, size, selectedCutId, previewRev, session, lengthEdit, commands, editor, latestProject]);

  const onCutDoubleClick = useCallback(
    (id: string) => {
      const latest = latestProject();
      const cut = latest.cuts.find((c) => c.id === id);
      if (cut) editor.goToSlot(slotOfCut(latest, cut));
    },
    [latestProject, editor],
  );

  return { store, refreshPreviews, previewRev, onCutDoubleClick };
}

/** The root's timeline wiring. */
export type TimelineRoot = ReturnType<typeof useTimelineRoot>;
