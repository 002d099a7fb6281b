// A stand-in for the host's bridge object in tests: it records every command call, answers
// them from the test's function, and carries events between listeners and emitters of the
// page the way the host does.

import type { HostBridge, InvokeOptions } from '../host/host';

/** One command call as the page made it. */
export interface RecordedCall {
  command: string;
  args: unknown;
  options?: InvokeOptions;
}

/** The installed fake with its record and controls. */
export interface FakeBridge extends HostBridge {
  /** Every call, event registrations included, in order. */
  calls: RecordedCall[];
  /** While set, listener registrations wait for this promise before they answer. */
  listenGate: Promise<void> | null;
  /** Delivers an event to the page's listeners of that name, as the host does. */
  deliver(event: string, payload: unknown): void;
  /** The number of listeners registered with the host for the event. */
  listenerCount(event: string): number;
  /** Puts back whatever bridge the page had before. */
  remove(): void;
}

/** Answers the calls that are not event plumbing; a thrown value or rejection is the host's error. */
export type FakeAnswer = (call: RecordedCall) => unknown;

/** Installs a fake bridge as the page's host (`isNativeHost` is then true). */
export function installFakeBridge(answer: FakeAnswer = () => null, label = 'main'): FakeBridge {
  const previous = { bridge: globalThis.__TESSAPLAN_IPC__, browser: globalThis.__TESSAPLAN_BROWSER__ };
  const callbacks = new Map<number, (data: unknown) => void>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextCallback = 1;
  let nextEventId = 1;

  const deliver = (event: string, payload: unknown) => {
    for (const [id, listener] of listeners) {
      if (listener.event === event) callbacks.get(listener.handler)?.({ event, id, payload });
    }
  };

  const fake: FakeBridge = {
    calls: [],
    listenGate: null,
    async invoke(command, args = {}, options) {
      const call: RecordedCall = options ? { command, args, options } : { command, args };
      fake.calls.push(call);
      const named = args as { event: string; handler: number; eventId: number; payload: unknown };
      switch (command) {
        case 'plugin:event|listen': {
          if (fake.listenGate) await fake.listenGate;
          const id = nextEventId++;
          listeners.set(id, { event: named.event, handler: named.handler });
          return id;
        }
        case 'plugin:event|unlisten':
          listeners.delete(named.eventId);
          return null;
        case 'plugin:event|emit':
          deliver(named.event, named.payload);
          return null;
        default:
          return answer(call);
      }
    },
    transformCallback(callback, once = false) {
      const id = nextCallback++;
      callbacks.set(id, (data) => {
        if (once) callbacks.delete(id);
        callback(data);
      });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, data) {
      callbacks.get(id)?.(data);
    },
    metadata: { currentWindow: { label }, currentWebview: { label } },
    deliver,
    listenerCount: (event) => [...listeners.values()].filter((listener) => listener.event === event).length,
    remove() {
      globalThis.__TESSAPLAN_IPC__ = previous.bridge;
      globalThis.__TESSAPLAN_BROWSER__ = previous.browser;
    },
  };
  globalThis.__TESSAPLAN_IPC__ = fake;
  globalThis.__TESSAPLAN_BROWSER__ = undefined;
  return fake;
}
