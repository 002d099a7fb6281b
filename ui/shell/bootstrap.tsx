// What runs once the page's code has loaded: the window-wide guards and hooks, then the root
// of this window's view.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { syncLanguageAtStart } from '../i18n/language';
import { App } from './App';
import { closeAuxWindow, currentView, openAuxWindow } from './auxWindows';
import { ErrorBoundary } from './ErrorBoundary';
import { provideEditorServices } from '../editor/editorServices';
import { installErrorHooks, logError } from '../host/errorLog';
import { isNativeHost } from '../host/host';
import { installBrowserKeyGuard, installContextMenuGuard, installFileDropGuard } from './guards';
import { HubWindow } from './hub/HubWindow';
import { installProjectRoads } from '../projects/projectRoads';
import { installEditorTestHooks } from './testHooks';

/** Gives the editor its project roads, the Hub beside the host's main window, and a test build's hooks. */
function installEditorServices(): void {
  installProjectRoads();
  if (isNativeHost()) {
    provideEditorServices({
      hub: {
        open: (mode, onClosed) => {
          openAuxWindow('hub', { mode }, onClosed).catch((error: unknown) => logError('hub', error));
        },
        close: () => void closeAuxWindow('hub'),
      },
    });
  }
  installEditorTestHooks();
}

/** Installs the guards and error hooks, starts the language sync and renders the view into "root". */
export function bootstrap(): void {
  const view = currentView();
  installContextMenuGuard(document);
  installBrowserKeyGuard(window);
  installFileDropGuard(window);
  installErrorHooks(view);
  if (view !== 'hub') installEditorServices();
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
