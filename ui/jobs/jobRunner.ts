// The job runner: one long operation at a time (an export, the After Effects hand-off, the
// project package), with its phase, progress, preview picture, cancel signal and log, and the
// log written through the host when the job ends. A store outside React; the view state it
// publishes is read by `useJobRunner`.

import { exportText, failureHint, type HintKey } from './jobTexts';
import { JobLog, JobLogNamer, jobLogShownLines } from './jobLog';
import type { Invoke } from '../host/commands';

/** The short name of a job kind, used in its log file's name. */
export type JobKind = 'pdf' | 'png' | 'png-all' | 'mp4' | 'png-seq' | 'ae-cutlist' | 'ae-send' | 'package';

export type JobStatus = 'running' | 'done' | 'failed' | 'cancelled';

/** What the job view shows; null while no job view is shown. */
export interface JobView {
  title: string;
  status: JobStatus;
  phase: string;
  /** Progress within the phase, 0..1; null runs the bar as an indeterminate bar. */
  ratio: number | null;
  previewUrl: string | null;
  lines: string[];
  error: string | null;
  hint: string | null;
  outputPath: string | null;
  logPath: string | null;
  startedAt: number;
  endedAt: number | null;
}

/** A picture for the preview: an address used as it is, or a canvas reduced by `previewDataUrl`. */
export type PreviewPicture = string | HTMLCanvasElement;

/** What a job function receives. */
export interface JobContext {
  /** Fires when the user cancels. */
  signal: AbortSignal;
  /** Throws `ExportCancelled` once the user has cancelled. */
  check(): void;
  /** Sets the phase and the ratio (absent: indeterminate); a new phase text is also logged. */
  progress(phase: string, ratio?: number | null): void;
  /** Appends one stamped line per line of `text`. */
  log(text: string): void;
  preview(picture: PreviewPicture): void;
  /** Reports the output file or folder (logged, and offered by "Show Output"). */
  output(path: string): void;
}

/** Ordered label/value pairs written at the head of the log. */
export type JobInfo = readonly (readonly [string, string | number])[];

/** A job: true when it was carried out, anything else when it was abandoned before it began. */
export type Job = (job: JobContext) => Promise<boolean | void | undefined>;

export interface RunOptions {
  /** A job that ends "done" closes its view by itself. */
  autoClose?: boolean;
}

/** The failure of a cancelled job. */
export class ExportCancelled extends Error {
  constructor() {
    super(exportText('cancelledError'));
    this.name = 'ExportCancelled';
  }
}

/**
 * A failure whose cause the job knows: its hint is the one named here, not one guessed from
 * the words of the message (which may be a lower layer's and point elsewhere).
 */
export class KnownCauseError extends Error {
  constructor(
    message: string,
    readonly hint: HintKey,
  ) {
    super(message);
  }
}

/** What the runner needs of its surroundings; tests pass their own. */
export interface JobRunnerDeps {
  /** The page runs inside the host: the version line, the log file. */
  native: boolean;
  invoke: Invoke;
  appVersion(): Promise<string>;
  /** Awaited after every job (the editor re-attaches its drawing target). */
  onSettled(): Promise<void>;
  now(): number;
  /** Runs `callback` at the next display frame; answers a function that drops it. */
  scheduleFrame(callback: () => void): () => void;
  /** The small JPEG of a canvas for the view, or null. */
  previewDataUrl(canvas: HTMLCanvasElement): string | null;
  /** The local date-and-time text of the log's "Date" line. */
  dateText(ms: number): string;
}

/** The runner as the editor root holds it. */
export interface JobRunner {
  view(): JobView | null;
  subscribe(listener: () => void): () => void;
  /** Starts a job unless one runs; the promise settles when the job's end has been processed. */
  run(title: string, kind: JobKind, info: JobInfo, job: Job, options?: RunOptions): Promise<void>;
  cancel(): void;
  close(): void;
}

const productName = 'Tessaplan';

function clampRatio(ratio: number | null | undefined): number | null {
  if (ratio === undefined || ratio === null || Number.isNaN(ratio)) return null;
  return Math.min(1, Math.max(0, ratio));
}

function errorMessage(error: unknown): string {
  if (error instanceof Error && error.message !== '') return error.message;
  const message = (error as { message?: unknown } | null)?.message;
  if (typeof message === 'string' && message !== '') return message;
  return String(error);
}

/** Creates a runner; nothing runs until `run`. */
export function createJobRunner(deps: JobRunnerDeps): JobRunner {
  let current: JobView | null = null;
  const listeners = new Set<() => void>();
  const namer = new JobLogNamer();
  let busy = false;
  let controller: AbortController | null = null;
  let generation = 0;

  const publish = (next: JobView | null) => {
    current = next;
    for (const listener of [...listeners]) listener();
  };

  const run: JobRunner['run'] = async (title, kind, info, job, options = {}) => {
    if (busy) return;
    busy = true;
    const mine = ++generation;
    const abort = new AbortController();
    controller = abort;
    const startedAt = deps.now();
    const log = new JobLog(deps.now);
    let state: JobView = {
      title,
      status: 'running',
      phase: exportText('phasePreparing'),
      ratio: null,
      previewUrl: null,
      lines: [],
      error: null,
      hint: null,
      outputPath: null,
      logPath: null,
      startedAt,
      endedAt: null,
    };
    publish(state);

    // View updates are coalesced to one per frame and stop for good once the job has returned.
    const frame: { drop: (() => void) | null } = { drop: null };
    let live = true;
    const changed = () => {
      if (!live || frame.drop) return;
      frame.drop = deps.scheduleFrame(() => {
        frame.drop = null;
        if (live) publish({ ...state, lines: log.newest(jobLogShownLines) });
      });
    };
    const append = (text: string) => {
      log.append(text);
      changed();
    };

    let lastPhase: string | null = null;
    const context: JobContext = {
      signal: abort.signal,
      check: () => {
        if (abort.signal.aborted) throw new ExportCancelled();
      },
      progress: (phase, ratio) => {
        state = { ...state, phase, ratio: clampRatio(ratio) };
        if (phase !== lastPhase) {
          lastPhase = phase;
          log.append(phase);
        }
        changed();
      },
      log: append,
      preview: (picture) => {
        let url: string | null = null;
        if (typeof picture === 'string') url = picture;
        else {
          try {
            url = deps.previewDataUrl(picture);
          } catch {
            url = null; // a preview that cannot be made is not worth a failure
          }
        }
        if (url === null) return;
        state = { ...state, previewUrl: url };
        changed();
      },
      output: (path) => {
        state = { ...state, outputPath: path };
        append(exportText('logOutput', { path }));
      },
    };

    append(exportText('logStart', { title }));
    if (deps.native) {
      const version = await deps.appVersion().then(
        (v) => (typeof v === 'string' && v !== '' ? v : null),
        () => null,
      );
      if (version !== null) append(`  ${productName} ${version}`);
    }
    append(`  ${exportText('logDate', { date: deps.dateText(startedAt) })}`);
    for (const [label, value] of info) append(`  ${label}: ${value}`);

    let outcome: 'done' | 'failed' | 'cancelled' | 'abandoned';
    let message: string | null = null;
    let knownHint: HintKey | null = null;
    try {
      const result = await job(context);
      outcome = result === true ? 'done' : 'abandoned';
    } catch (error) {
      if (error instanceof ExportCancelled || abort.signal.aborted) {
        outcome = 'cancelled';
        log.append(exportText('cancelled'));
      } else {
        outcome = 'failed';
        message = errorMessage(error);
        if (error instanceof KnownCauseError) knownHint = error.hint;
        log.append(exportText('logFailed', { error: message }));
        const stack = error instanceof Error ? error.stack : undefined;
        if (stack && !stack.startsWith(message)) log.append(stack);
      }
    }

    live = false;
    frame.drop?.();
    frame.drop = null;
    busy = false;
    controller = null;

    await deps.onSettled().catch(() => undefined);

    if (outcome === 'abandoned') {
      if (generation === mine) publish(null);
      return;
    }
    const endedAt = deps.now();
    if (outcome === 'done')
      log.append(exportText('logDone', { sec: ((endedAt - startedAt) / 1000).toFixed(1) }));
    const hint =
      outcome !== 'failed' || message === null
        ? null
        : knownHint !== null
          ? exportText(knownHint)
          : failureHint(message);
    if (hint !== null) log.append(exportText('hint', { hint }));

    let logPath: string | null = null;
    if (deps.native) {
      const fileName = namer.name(startedAt, kind);
      logPath = await deps.invoke('write_export_log', { fileName, text: log.fileText() }).then(
        (path) => (typeof path === 'string' ? path : null),
        () => null,
      );
    }
    // A job started meanwhile owns the view now.
    if (generation !== mine) return;
    if (outcome === 'done' && options.autoClose) {
      publish(null);
      return;
    }
    const phaseKey = outcome === 'done' ? 'phaseDone' : outcome === 'cancelled' ? 'cancelled' : 'phaseFailed';
    publish({
      ...state,
      status: outcome,
      phase: exportText(phaseKey),
      ratio: outcome === 'done' ? 1 : state.ratio,
      error: message,
      hint,
      logPath,
      endedAt,
      lines: log.newest(jobLogShownLines),
    });
  };

  return {
    view: () => current,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    run,
    cancel() {
      controller?.abort();
    },
    close() {
      if (current === null || current.status === 'running') return;
      publish(null);
    },
  };
}
