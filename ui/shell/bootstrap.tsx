// What runs once the page's code has loaded: the window-wide guards and hooks, then the root
// of this window's view.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { syncLanguageAtStart } from '../i18n/language';
import { App } from './App';
import { currentView } from './auxWindows';
import { ErrorBoundary } from './ErrorBoundary';
import { installErrorHooks } from '../host/errorLog';
import { installBrowserKeyGuard, installContextMenuGuard, installFileDropGuard } from './guards';
import { HubWindow } from './hub/HubWindow';
import { installProjectRoads } from '../projects/projectRoads';

/** Installs the guards and error hooks, starts the language sync and renders the view into "root". */
export function bootstrap(): void {
  const view = currentView();
  installContextMenuGuard(document);
  installBrowserKeyGuard(window);
  installFileDropGuard(window);
  installErrorHooks(view);
  if (view !== 'hub') installProjectRoads();
  // Rendering does not wait for the language to be settled.
  void syncLanguageAtStart();
  const container = document.getElementById('root');
  if (!container) throw new Error('the page has no element with the id "root"');
  createRoot(container).render(
    <StrictMode>
      <ErrorBoundary>{view === 'hub' ? <HubWindow /> : <App />}</ErrorBoundary>
    </StrictMode>,
  );
}
