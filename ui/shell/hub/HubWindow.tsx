// The root of the Hub window: it reads its mode from the URL, shows itself once drawn, and
// hands every project action to window "main". A request that fails counts as not done.

import { useEffect, useState } from 'react';
import { TermsDialog } from '../../dialogs/TermsDialog';
import { callMain, closeSelf, showSelf, viewParam } from '../auxWindows';
import { invoke } from '../../host/host';
import { RenderFailureProbe } from '../RenderFailureProbe';
import { loadRecent, removeRecent } from '../../projects/recentProjects';
import { HubPanel, type HubCreateRequest } from './HubPanel';
import './hub.css';

/** How long window "main" may take to answer before Quit ends the program without it. */
export const hubPingLimitMs = 1500;

const asked = (action: string, args?: unknown) =>
  callMain<boolean>(action, args).then(
    (done) => done === true,
    () => false,
  );

/** Quits through window "main" when it answers, else through the host directly. */
export async function quitFromHub(ping: () => Promise<boolean> = () => asked('ping')): Promise<void> {
  const alive = await Promise.race([
    ping().catch(() => false),
    new Promise<boolean>((done) => setTimeout(() => done(false), hubPingLimitMs)),
  ]);
  if (alive) await asked('quit');
  else await invoke('quit_app').catch(() => undefined);
}

/** The Hub window's root component. */
export function HubWindow() {
  const mode = viewParam('mode') === 'menu' ? 'menu' : 'startup';
  const [recent, setRecent] = useState(() => loadRecent());
  const [termsOpen, setTermsOpen] = useState(false);

  useEffect(() => {
    void showSelf();
  }, []);

  return (
    <>
      <HubPanel
        mode={mode}
        recent={recent}
        onOpen={(file) => asked('open', { file })}
        onOpenOther={() => asked('openOther')}
        onCreate={(request: HubCreateRequest) => asked('create', request)}
        onRemove={(file) => setRecent(removeRecent(file))}
        onCancel={() => void closeSelf()}
        onQuit={() => void quitFromHub()}
        onShowTerms={() => setTermsOpen(true)}
      />
      {termsOpen && <TermsDialog onClose={() => setTermsOpen(false)} />}
      <RenderFailureProbe />
    </>
  );
}
