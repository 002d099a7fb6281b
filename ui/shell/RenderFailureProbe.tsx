// A test hook of test builds: `__tsplFailRender(value)` makes the next render of this component
// throw `value`, so tests can reach the crash screen through a real render failure. Release
// builds never install it.

import { useEffect, useState } from 'react';
import { testHooksEnabled } from '../host/host';

declare global {
  // Installed only when the host is a test build.
  var __tsplFailRender: ((value?: unknown) => void) | undefined;
}

/** Renders nothing until a test asks it to fail. */
export function RenderFailureProbe() {
  const [failure, setFailure] = useState<{ value: unknown } | null>(null);
  useEffect(() => {
    if (!testHooksEnabled()) return;
    globalThis.__tsplFailRender = (value = new Error('render failure asked by a test')) =>
      setFailure({ value });
    return () => {
      globalThis.__tsplFailRender = undefined;
    };
  }, []);
  if (failure !== null) throw failure.value;
  return null;
}
