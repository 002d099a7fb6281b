// The editor root's command "generate cuts from markers": asks, runs the generation in the
// serial lane under the busy overlay, records it as one undo entry and reports the counts.

import { jp5Geometry } from './geometry';
import type { InkCache } from './ink';
import {
  generateCutsFromMarkers,
  redoGeneratedCuts,
  undoGeneratedCuts,
  type MarkerCutStore,
  type MarkerSummary,
} from './markerCuts';
import type { Cut, Project } from './records';
import { rebaseEdits } from './rebase';
import type { UndoEntry } from './undo';

/** Bytes the undo entry of a run counts. */
export const markerEntryBytes = 4096;

/** What the command needs of the editor root. */
export interface MarkerCutsContext {
  /** The latest project, also between renders. */
  project(): Project;
  /** Makes a project the latest one and publishes it. */
  commit(project: Project): void;
  store: MarkerCutStore;
  tombstones: Map<string, Cut>;
  undo: { push(entry: UndoEntry): void };
  /** The session's ink cache: rows with drawings but no cut then count as occupied. */
  ink?: Pick<InkCache, 'recomputePage'>;
  /** The session's serial lane. */
  lane<T>(operation: () => Promise<T>): Promise<T>;
  /** Runs work under the busy overlay; answers null after reporting its failure. */
  runBusy<T>(label: string, work: () => Promise<T>): Promise<T | null>;
  /** The UI text of a key. */
  t(key: string, values?: Record<string, unknown>): string;
  askConfirm(message: string): Promise<boolean>;
  showMessage(message: string, error?: boolean): Promise<void>;
}

/** The tail after the last marker: the longest sound track, or null without sound. */
export function markerTailSec(project: Project): number | null {
  const tracks = project.audioTracks ?? [];
  return tracks.length > 0 ? Math.max(...tracks.map((t) => t.durationSec)) : null;
}

/** Runs the command; answers the summary, or null when nothing was run. */
export async function runCutsFromMarkers(ctx: MarkerCutsContext): Promise<MarkerSummary | null> {
  const project = ctx.project();
  if ((project.markers ?? []).length === 0) {
    await ctx.showMessage(ctx.t('app.noMarkers'));
    return null;
  }
  const tail = markerTailSec(project);
  const tailLine = tail === null ? ctx.t('app.markerNoTail') : '';
  if (!(await ctx.askConfirm(ctx.t('app.markerConfirm', { tail: tailLine })))) return null;

  // Runs a step on the project as it is now and lays its result over the project as it is
  // when the step ends, keeping the edits made while the bands moved.
  const step = (run: (start: Project) => Promise<Project>) =>
    ctx.store.moveBands(async () => {
      const start = ctx.project();
      const next = await run(start);
      ctx.commit(rebaseEdits(start, next, ctx.project()));
      ctx.tombstones.clear();
    });
  const geometryOf = (p: Project) => jp5Geometry(p.aspectRatio);
  const summary = await ctx.runBusy(ctx.t('app.job.generatingCuts'), () =>
    ctx.lane(async () => {
      let result: Awaited<ReturnType<typeof generateCutsFromMarkers>> | undefined;
      await step(async (start) => {
        result = await generateCutsFromMarkers(start, ctx.store, geometryOf(start), tail, { ink: ctx.ink });
        return result.project;
      });
      const { record, summary: counts } = result!;
      ctx.undo.push({
        label: 'generate cuts from markers',
        bytes: markerEntryBytes,
        redo: () => step((start) => redoGeneratedCuts(start, ctx.store, geometryOf(start), record)),
        undo: () => step((start) => undoGeneratedCuts(start, ctx.store, geometryOf(start), record)),
      });
      return counts;
    }),
  );
  if (summary) await ctx.showMessage(ctx.t('app.markerSummary', { ...summary }));
  return summary;
}
