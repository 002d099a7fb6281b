// The editor root's job runner: one runner for the window's life, its view read as React state.

import { useMemo, useRef, useSyncExternalStore } from 'react';
import { appVersion, invoke, isNativeHost } from '../host/host';
import { createJobRunner, type JobRunner, type JobView } from './jobRunner';
import { previewDataUrl } from './previewPicture';

/** The runner's operations and its current view. */
export interface JobRunnerHandle extends Pick<JobRunner, 'run' | 'cancel' | 'close'> {
  view: JobView | null;
}

/** The runner for this window, with the browser's frame clock and the host behind it. */
export function browserJobRunner(onSettled: () => Promise<void>): JobRunner {
  return createJobRunner({
    native: isNativeHost(),
    invoke,
    appVersion,
    onSettled,
    now: Date.now,
    scheduleFrame: (callback) => {
      const id = requestAnimationFrame(callback);
      return () => cancelAnimationFrame(id);
    },
    previewDataUrl,
    dateText: (ms) => new Date(ms).toLocaleString(),
  });
}

/** Creates the runner once; `onSettled` is read anew after every job. */
export function useJobRunner(onSettled: () => Promise<void>): JobRunnerHandle {
  const settle = useRef(onSettled);
  settle.current = onSettled;
  const runner = useMemo(() => browserJobRunner(() => settle.current()), []);
  const view = useSyncExternalStore(runner.subscribe, runner.view);
  return useMemo(
    () => ({ view, run: runner.run, cancel: runner.cancel, close: runner.close }),
    [view, runner],
  );
}
