import { afterEach, describe, expect, test, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import {
  createWebviewWindow,
  currentWindowLabel,
  emit,
  emitTo,
  getCurrentWindow,
  invoke,
  isNativeHost,
  listen,
  once,
  subscribe,
} from './host';

let fake: FakeBridge | undefined;
afterEach(() => fake?.remove());

function gate(bridge: FakeBridge): () => void {
  let open!: () => void;
  bridge.listenGate = new Promise((resolve) => (open = resolve));
  return () => {
    bridge.listenGate = null;
    open();
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('host presence', () => {
  test('without any bridge the page is not in the host and calls reject', async () => {
    expect(isNativeHost()).toBe(false);
    await expect(invoke('quit_app')).rejects.toThrow(/bridge/);
  });

  test('the browser substitute does not count as the host', () => {
    fake = installFakeBridge();
    globalThis.__TESSAPLAN_BROWSER__ = true;
    expect(isNativeHost()).toBe(false);
    globalThis.__TESSAPLAN_BROWSER__ = undefined;
    expect(isNativeHost()).toBe(true);
  });
});

describe('events', () => {
  test('a listener hears its event until it is removed, and the host forgets it', async () => {
    fake = installFakeBridge();
    const heard: unknown[] = [];
    const unlisten = await listen<string>('app:second-instance', (event) => heard.push(event.payload));
    expect(fake.calls[0]).toEqual({
      command: 'plugin:event|listen',
      args: { event: 'app:second-instance', target: { kind: 'Any' }, handler: expect.any(Number) },
    });
    fake.deliver('app:second-instance', '/p/a.tspl');
    fake.deliver('other', 1);
    unlisten();
    await settle();
    fake.deliver('app:second-instance', null);
    expect(heard).toEqual(['/p/a.tspl']);
    expect(fake.listenerCount('app:second-instance')).toBe(0);
  });

  test('a failed registration rejects with the host text', async () => {
    fake = installFakeBridge();
    globalThis.__TESSAPLAN_IPC__ = { ...fake, invoke: () => Promise.reject('not allowed') };
    await expect(listen('x', () => undefined)).rejects.toBe('not allowed');
  });

  test('once hears only the first event', async () => {
    fake = installFakeBridge();
    const handler = vi.fn();
    await once('lang:changed', handler);
    fake.deliver('lang:changed', 'ja');
    fake.deliver('lang:changed', 'ko');
    await settle();
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0][0].payload).toBe('ja');
    expect(fake.listenerCount('lang:changed')).toBe(0);
  });

  test('a subscription stopped before registration is removed once registered and hears nothing', async () => {
    fake = installFakeBridge();
    const release = gate(fake);
    const handler = vi.fn();
    const stop = subscribe('app:confirm-close', handler);
    stop();
    release();
    await settle();
    fake.deliver('app:confirm-close', 1);
    expect(handler).not.toHaveBeenCalled();
    expect(fake.listenerCount('app:confirm-close')).toBe(0);
    expect(fake.calls.map((call) => call.command)).toEqual(['plugin:event|listen', 'plugin:event|unlisten']);
  });

  test('a subscription hears events until it is stopped', async () => {
    fake = installFakeBridge();
    const handler = vi.fn();
    const stop = subscribe<number>('app:confirm-close', (event) => handler(event.payload));
    await settle();
    fake.deliver('app:confirm-close', 3);
    stop();
    await settle();
    fake.deliver('app:confirm-close', 4);
    expect(handler.mock.calls).toEqual([[3]]);
    expect(fake.listenerCount('app:confirm-close')).toBe(0);
  });

  test('emit reaches every listener; emitTo names the window', async () => {
    fake = installFakeBridge();
    const handler = vi.fn();
    await listen('aux:reply', (event) => handler(event.payload));
    await emit('aux:reply', { id: '1', ok: true, value: 2 });
    await emitTo('main', 'aux:call', { id: '2' });
    expect(handler.mock.calls).toEqual([[{ id: '1', ok: true, value: 2 }]]);
    expect(fake.calls.at(-1)).toEqual({
      command: 'plugin:event|emit_to',
      args: { target: 'main', event: 'aux:call', payload: { id: '2' } },
    });
  });
});

describe('windows', () => {
  test('operations on the current window carry its label', async () => {
    fake = installFakeBridge(() => null, 'hub');
    expect(currentWindowLabel()).toBe('hub');
    const self = getCurrentWindow();
    await self.show();
    await self.setFocus();
    await self.destroy();
    expect(fake.calls).toEqual([
      { command: 'plugin:window|show', args: { label: 'hub' } },
      { command: 'plugin:window|set_focus', args: { label: 'hub' } },
      { command: 'plugin:window|destroy', args: { label: 'hub' } },
    ]);
  });

  test('a new web-view window is created from its options and answered by its label', async () => {
    fake = installFakeBridge();
    const options = {
      label: 'hub',
      url: 'index.html?view=hub',
      title: 'Tessaplan Hub',
      width: 1040,
      height: 680,
    };
    const created = await createWebviewWindow(options);
    expect(created.label).toBe('hub');
    expect(fake.calls).toEqual([{ command: 'plugin:webview|create_webview_window', args: { options } }]);
  });
});
