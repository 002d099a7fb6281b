// The list of every keyboard shortcut and gesture, grouped and searchable as the user types.

import { Fragment, useEffect, useMemo, useRef, useState } from 'react';
import { useT } from '../i18n/useT';
import { DialogFrame } from './DialogFrame';
import { filterShortcutGroups, keyCapParts, shortcutGroups } from './shortcutList';

/** One key combination drawn as key caps. */
export function KeyCaps({ combo }: { combo: string }) {
  return (
    <span className="tp-keycaps">
      {keyCapParts(combo).map((part, index) => (
        <kbd key={index} className="tp-keycap">
          {part}
        </kbd>
      ))}
    </span>
  );
}

/** The shortcut-list dialog. */
export function ShortcutsDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const [search, setSearch] = useState('');
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const groups = useMemo(() => filterShortcutGroups(shortcutGroups(t), search), [t, search]);

  return (
    <DialogFrame
      title={t('shortcuts.title')}
      closeHint={t('shortcuts.close')}
      closeLabel={t('shortcuts.close')}
      onClose={onClose}
      closeOnOutside
      className="tp-shortcuts"
    >
      <div className="tp-search">
        <input
          className="tp-input"
          ref={field}
          type="text"
          placeholder={t('shortcuts.search')}
          aria-label={t('shortcuts.search')}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </div>
      <div className="tp-dialog-body">
        {groups.length === 0 && <p className="tp-shortcuts-empty">{t('shortcuts.empty')}</p>}
        {groups.map((group) => (
          <section key={group.id}>
            <h3>{group.title}</h3>
            <dl>
              {group.rows.map((row) => (
                <div key={row.id} className="tp-shortcut-row">
                  <dt>{row.name}</dt>
                  <dd>
                    {row.how ??
                      row.combos.map((combo, index) => (
                        <Fragment key={combo}>
                          {index > 0 && <span className="tp-shortcut-sep">/</span>}
                          <KeyCaps combo={combo} />
                        </Fragment>
                      ))}
                  </dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </DialogFrame>
  );
}
