// The Hub's notice about the cut-sync script: the After Effects installations that lack it
// (or hold an older copy), with one button that installs it everywhere.

import { useEffect, useState } from 'react';
import { aeDisplayName, queryAeScriptStatus, requestAeScriptInstall } from '../../aftereffects/scriptStatus';
import type { AeScriptStatus } from '../../host/commands';
import type { TextFunction } from '../../i18n/language';

/** The After Effects script notice of the Hub (host only). */
export function HubNotices({ t }: { t: TextFunction }) {
  const [states, setStates] = useState<AeScriptStatus[]>([]);
  const [running, setRunning] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void queryAeScriptStatus().then((answer) => live && setStates(answer));
    return () => {
      live = false;
    };
  }, []);

  const listed = states.filter((state) => !state.installed);
  if (listed.length === 0 && message === null) return null;
  const allOutdated = listed.length > 0 && listed.every((state) => state.outdated);
  const names = listed.map((state) => aeDisplayName(state.name)).join(t('hub.listSep'));
  const install = () => {
    setRunning(true);
    requestAeScriptInstall()
      .then(
        (answer) => {
          setStates(answer);
          setMessage(t('hub.aeInstalled'));
        },
        (error: unknown) => setMessage(error instanceof Error ? error.message : String(error)),
      )
      .finally(() => setRunning(false));
  };

  return (
    <div className="hub-notice" role="status">
      <span>{message ?? (allOutdated ? t('hub.aeOutdated', { names }) : t('hub.aeFound', { names }))}</span>
      {listed.length > 0 && (
        <button type="button" className="tp-button" disabled={running} onClick={install}>
          {running ? t('hub.aeInstalling') : allOutdated ? t('hub.aeUpdate') : t('hub.aeInstall')}
        </button>
      )}
    </div>
  );
}
