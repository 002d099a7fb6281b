// Keeps a render failure from leaving a blank window: everything below is replaced by a plain
// notice until the page is reloaded.

import { Component, type ReactNode } from 'react';

interface ErrorBoundaryState {
  error: unknown;
  failed: boolean;
}

/** Renders its children until one of them fails while rendering, then a notice in their place. */
export class ErrorBoundary extends Component<{ children: ReactNode }, ErrorBoundaryState> {
  state: ErrorBoundaryState = { error: undefined, failed: false };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { error, failed: true };
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="crash-screen" role="alert">
        <p>Tessaplan stopped because of an error. Reload the window to go on.</p>
        <pre>{this.state.error instanceof Error ? this.state.error.message : String(this.state.error)}</pre>
      </div>
    );
  }
}
