// The update notice: a box at the bottom right of the editor with the new version, the
// running one, the release notes, and Later / Update and restart.

import { useState } from 'react';
import { useT } from '../i18n/useT';
import { installFailureText } from './updateCheck';
import type { UpdateInfo } from '../host/commands';
import '../dialogs/dialogs.css';
import './updateNotice.css';

export interface UpdateNoticeProps {
  info: UpdateInfo;
  onClose(): void;
  /** Answers whether installing may go on (unsaved changes are asked about). */
  confirmInstall(): Promise<boolean>;
  /** Installs; settles only on failure, since the program restarts. */
  install(): Promise<void>;
}

type NoticeState = { kind: 'idle' } | { kind: 'installing' } | { kind: 'error'; message: string };

export function UpdateNotice({ info, onClose, confirmInstall, install }: UpdateNoticeProps) {
  const t = useT();
  const [state, setState] = useState<NoticeState>({ kind: 'idle' });
  const installing = state.kind === 'installing';

  const start = async () => {
    if (!(await confirmInstall().catch(() => false))) return;
    setState({ kind: 'installing' });
    try {
      await install();
    } catch (error) {
      setState({ kind: 'error', message: installFailureText(error) });
    }
  };

  return (
    <div className="up-notice" role="status">
      <div className="up-head">
        <span className="up-title">{t('app.update.title', { version: info.version })}</span>
        <button
          type="button"
          className="up-x"
          title={t('app.update.later')}
          aria-label={t('app.update.close')}
          onClick={onClose}
        >
          ×
        </button>
      </div>
      <div className="up-current">{t('app.update.current', { version: info.currentVersion })}</div>
      {info.notes !== null && info.notes !== '' && <div className="up-notes">{info.notes}</div>}
      {state.kind === 'error' && <div className="up-message error">{state.message}</div>}
      <div className="up-buttons">
        <button type="button" className="tp-button" disabled={installing} onClick={onClose}>
          {t('app.update.later')}
        </button>
        <button
          type="button"
          className="tp-button primary up-install"
          disabled={installing}
          onClick={() => void start()}
        >
          {installing ? t('app.update.downloading') : t('app.update.install')}
        </button>
      </div>
    </div>
  );
}
