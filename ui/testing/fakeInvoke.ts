// Code that calls the host through an injected `invoke` gets the test's answer function in its
// place; the commands it is called with are still the host's, checked like the real ones.

import type { Invoke, JsonCommand } from '../host/commands';

/** The test's function as an `Invoke`; it answers every command, with whatever the test needs. */
export function fakeInvoke(answer: (command: JsonCommand, args?: unknown) => Promise<unknown>): Invoke {
  return answer as Invoke;
}
