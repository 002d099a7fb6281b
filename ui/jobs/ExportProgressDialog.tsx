// The job view: phase, progress bar, preview, elapsed time and the live log of the running
// job, and after its end the result with its error, hint, log and output.

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { invoke, isNativeHost } from '../host/host';
import type { JobStatus, JobView } from './jobRunner';
import { exportText } from './jobTexts';
import './jobView.css';

/** The status texts' keys, by status. */
export const jobStatusKeys = {
  running: 'statusRunning',
  done: 'statusDone',
  failed: 'statusFailed',
  cancelled: 'statusCancelled',
} as const satisfies Record<JobStatus, string>;

/** Elapsed time as minutes and two-digit seconds (7 s: 0:07, 750 s: 12:30). */
export function elapsedText(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

/** The percentage under the bar; empty without a known ratio. */
export function percentText(ratio: number | null): string {
  return ratio === null ? '' : `${Math.round(ratio * 100)}%`;
}

// The log follows new lines unless the user has scrolled further than this from the bottom.
const followSlack = 24;

function PathLine({ text }: { text: string }) {
  return (
    <div className="job-path" title={text}>
      <bdi dir="ltr">{text}</bdi>
    </div>
  );
}

export interface ExportProgressDialogProps {
  view: JobView;
  onCancel(): void;
  onClose(): void;
}

/** The modal job view; the root shows it while the runner's view is not null. */
export function ExportProgressDialog({ view, onCancel, onClose }: ExportProgressDialogProps) {
  const running = view.status === 'running';
  const [stopping, setStopping] = useState(false);
  const [clock, setClock] = useState(() => Date.now());
  const logRef = useRef<HTMLPreElement>(null);
  const follow = useRef(true);
  const closeRef = useRef<HTMLButtonElement>(null);
  const native = isNativeHost();

  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setClock(Date.now()), 500);
    return () => clearInterval(timer);
  }, [running]);

  useEffect(() => {
    if (running) setStopping(false);
  }, [running, view.startedAt]);

  useLayoutEffect(() => {
    const box = logRef.current;
    if (box && follow.current) box.scrollTop = box.scrollHeight;
  }, [view.lines]);

  useEffect(() => {
    if (running) return;
    closeRef.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' && event.key !== 'Enter') return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [running, onClose]);

  const reveal = (path: string) => void invoke('reveal_path', { path }).catch(() => undefined);
  const elapsed = (view.endedAt ?? clock) - view.startedAt;
  const fillClass = `job-fill ${view.status}${running && view.ratio === null ? ' sliding' : ''}`;
  const fillWidth = view.ratio === null ? (running ? undefined : '0%') : `${view.ratio * 100}%`;

  return (
    <div className="job-backdrop tp-modal-layer" role="dialog" aria-modal="true" aria-label={view.title}>
      <div className="job-window tp-modal tp-compact-controls" data-status={view.status}>
        <div className="job-title">
          <span>{view.title}</span>
          <span className={`job-badge ${view.status}`}>{exportText(jobStatusKeys[view.status])}</span>
        </div>
        <div className="job-body">
          <div className="job-top">
            <div className="job-preview">
              {view.previewUrl ? <img src={view.previewUrl} alt="" /> : <span>{exportText('preview')}</span>}
            </div>
            <div className="job-status">
              <div className="job-phase">{view.phase}</div>
              <div className="job-track">
                <div
                  className={fillClass}
                  style={fillWidth === undefined ? undefined : { width: fillWidth }}
                />
              </div>
              <div className="job-numbers">
                <span className="job-percent">{percentText(view.ratio)}</span>
                <span>{exportText('elapsed', { time: elapsedText(elapsed) })}</span>
              </div>
              {view.outputPath !== null && <PathLine text={view.outputPath} />}
            </div>
          </div>
          {view.status === 'failed' && (
            <div className="job-error">
              <strong>{exportText('failedTitle')}</strong>
              <pre>{view.error}</pre>
              {view.hint !== null && (
                <div className="job-hint">{exportText('hint', { hint: view.hint })}</div>
              )}
            </div>
          )}
          <pre
            ref={logRef}
            className="job-log"
            onScroll={(event) => {
              const box = event.currentTarget;
              follow.current = box.scrollHeight - box.scrollTop - box.clientHeight <= followSlack;
            }}
          >
            {view.lines.join('\n')}
          </pre>
        </div>
        <div className="job-foot">
          {view.logPath !== null ? (
            <PathLine text={exportText('logPath', { path: view.logPath })} />
          ) : (
            <div className="job-path" />
          )}
          {running ? (
            <button
              className="tp-button"
              type="button"
              disabled={stopping}
              onClick={() => {
                setStopping(true);
                onCancel();
              }}
            >
              {exportText(stopping ? 'stopping' : 'stop')}
            </button>
          ) : (
            <>
              {native && view.status === 'done' && view.outputPath !== null && (
                <button className="tp-button" type="button" onClick={() => reveal(view.outputPath!)}>
                  {exportText('revealOutput')}
                </button>
              )}
              {native && view.logPath !== null && (
                <button className="tp-button" type="button" onClick={() => reveal(view.logPath!)}>
                  {exportText('openLog')}
                </button>
              )}
              <button className="tp-button" type="button" ref={closeRef} onClick={onClose}>
                {exportText('close')}
              </button>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
