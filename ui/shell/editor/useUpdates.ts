// The update check of the editor root: once, 4 seconds after the root is mounted, and from
// Help > Check for Updates…; the notice it shows, wired to the leave question, the job runner
// and the session's serial lane.

import { createElement, useCallback, useEffect, useRef, useState, type ReactElement } from 'react';
import type { JobRunnerHandle } from '../../jobs/useJobRunner';
import { UpdateNotice } from '../../update/UpdateNotice';
import { checkForUpdate, installUpdate } from '../../update/updateCheck';
import type { UpdateInfo } from '../../host/commands';
import { logError } from '../../host/errorLog';
import { invoke } from '../../host/host';
import { showMessage } from '../../host/messageBoxes';
import type { EditorRoot, Translate } from './useEditorRoot';

/** How long after mount the automatic check runs. */
export const updateCheckDelayMs = 4000;

export interface EditorUpdates {
  /** The Help menu's check. */
  checkUpdate(): void;
  /** The notice while an update is offered. */
  notice: ReactElement | null;
}

export function useUpdates(
  root: EditorRoot,
  jobs: Pick<JobRunnerHandle, 'view'>,
  t: Translate,
): EditorUpdates {
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const jobsRef = useRef(jobs);
  jobsRef.current = jobs;
  const { native, confirmLeave } = root;

  const check = useCallback(
    (manual: boolean) =>
      void checkForUpdate(manual, { native, invoke, showMessage, showNotice: setInfo, t }).catch(
        (error: unknown) => logError('update check', error),
      ),
    [native, t],
  );
  const checkRef = useRef(check);
  checkRef.current = check;

  useEffect(() => {
    if (!native) return undefined;
    const timer = setTimeout(() => checkRef.current(false), updateCheckDelayMs);
    return () => clearTimeout(timer);
  }, [native]);

  const notice =
    info &&
    createElement(UpdateNotice, {
      info,
      onClose: () => setInfo(null),
      confirmInstall: () => confirmLeave(t('app.confirmUpdateRestart')),
      install: () =>
        installUpdate({
          invoke,
          jobRunning: () => jobsRef.current.view?.status === 'running',
          lane: (operation) => root.editor.getState().session.exclusive(operation),
          t,
        }),
    });
  return { checkUpdate: () => check(true), notice };
}
