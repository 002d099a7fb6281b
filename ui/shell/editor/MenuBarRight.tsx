// The right end of the menu bar: the pages still loading after an opening, the autosave
// failure badge, the unsaved-changes dot and the project name with its frame rate and last autosave time.

import { formatClockTime, type PagesLoading } from '../../editor/editorState';
import type { Translate } from './useEditorRoot';

/** Properties of the right end of the menu bar. */
export interface MenuBarRightProps {
  t: Translate;
  projectName: string;
  fps: number;
  dirty: boolean;
  autosaveError: string | null;
  lastAutosaveAt: Date | null;
  /** The opened project's pages still loading, or null. */
  pagesLoading?: PagesLoading | null;
}

/** The tooltip of the project name. */
export function projectTitle(t: Translate, fps: number, lastAutosaveAt: Date | null): string {
  return lastAutosaveAt === null
    ? t('app.projTitle', { fps })
    : t('app.projTitleAutosave', { fps, time: formatClockTime(lastAutosaveAt) });
}

/** Badge, dot and name. */
export function MenuBarRight({
  t,
  projectName,
  fps,
  dirty,
  autosaveError,
  lastAutosaveAt,
  pagesLoading = null,
}: MenuBarRightProps) {
  return (
    <span className="lt-tc">
      {pagesLoading !== null && (
        <span className="lt-pages-loading" role="status" aria-busy="true">
          {t('app.pagesLoading', { done: pagesLoading.done, total: pagesLoading.total })}
        </span>
      )}
      {autosaveError !== null && (
        <span
          className="lt-autosave-bad"
          role="status"
          title={t('app.autosaveFailed', { error: autosaveError })}
        >
          {t('app.autosaveFailedBadge')}
        </span>
      )}
      {dirty && <span className="menubar-dot lt-dirty" title={t('app.dirtyTitle')} />}
      <span className="lt-projname" title={projectTitle(t, fps, lastAutosaveAt)}>
        {projectName}
      </span>
    </span>
  );
}
