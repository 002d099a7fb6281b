// The right end of the menu bar: the pages still loading after an opening, the autosave
// failure badge, the unsaved-changes dot and the project name with its frame rate and last autosave time.

import type { Store } from '../../editor/store';
import { formatClockTime, type EditorStoreState } from '../../editor/editorState';
import { useStoreValue } from '../../editor/useStoreValue';
import type { Translate } from './useEditorRoot';

/** Properties of the right end of the menu bar. */
export interface MenuBarRightProps {
  t: Translate;
  projectName: string;
  fps: number;
  dirty: boolean;
  autosaveError: string | null;
  lastAutosaveAt: Date | null;
  /** The editor, whose count of the opened project's pages still loading is shown. */
  editor?: Pick<Store<EditorStoreState>, 'getState' | 'subscribe'>;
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
  editor,
}: MenuBarRightProps) {
  return (
    <span className="lt-tc">
      {editor && <PagesLoadingSign t={t} editor={editor} />}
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

// Drawn on its own: the count moves with every page an opening brings in.
function PagesLoadingSign({ t, editor }: { t: Translate; editor: NonNullable<MenuBarRightProps['editor']> }) {
  const loading = useStoreValue(editor, (s) => s.pagesLoading);
  if (loading === null) return null;
  return (
    <span className="lt-pages-loading" role="status" aria-busy="true">
      {t('app.pagesLoading', { done: loading.done, total: loading.total })}
    </span>
  );
}
