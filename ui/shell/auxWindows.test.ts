import { afterEach, describe, expect, it, test } from 'vitest';
import {
  auxWindowTable,
  callMain,
  centerOverMain,
  centeredOver,
  currentView,
  makeCallId,
  openAuxWindow,
  serveMain,
  viewParam,
} from './auxWindows';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';

test.each([
  ['', 'main'],
  ['?view=hub', 'hub'],
  ['?mode=startup&view=hub', 'hub'],
  ['?view=main', 'main'],
  ['?view=HUB', 'main'],
  ['?view=other', 'main'],
])('the query %j shows the view %s', (search, view) => {
  expect(currentView(search)).toBe(view);
});

test('reads one query parameter', () => {
  expect(viewParam('mode', '?view=hub&mode=menu')).toBe('menu');
  expect(viewParam('mode', '?view=hub')).toBeNull();
});

test.each([
  [
    { x: 100, y: 50, width: 800, height: 600 },
    { x: 100, y: 50 },
  ],
  [
    { x: 0, y: 0, width: 1280, height: 800 },
    { x: 120, y: 60 },
  ],
  [
    { x: 10, y: 20, width: 1041, height: 681 },
    { x: 11, y: 21 },
  ],
])('a 1040 × 680 window over the main frame %j sits at %j', (main, at) => {
  expect(centeredOver(main, 1040, 680)).toEqual(at);
});

test('makes call ids of the time and base-36 digits of a random fraction', () => {
  expect(makeCallId(1700000000000, 0.5)).toBe('1700000000000-i');
});

describe('with the host', () => {
  let bridge: FakeBridge;
  afterEach(() => bridge.remove());

  it('computes the place in logical pixels on a scaled display', async () => {
    bridge = installFakeBridge(({ command }) => {
      if (command === 'plugin:window|scale_factor') return 1.5;
      if (command === 'plugin:window|outer_position') return { x: 0, y: 0 };
      if (command === 'plugin:window|outer_size') return { width: 1920, height: 1200 };
      return null;
    });
    expect(await centerOverMain(1040, 680)).toEqual({ x: 120, y: 60 });
  });

  it('creates the Hub hidden, frameless and owned by main; a second open only focuses it', async () => {
    let open = false;
    bridge = installFakeBridge(({ command }) => {
      if (command === 'plugin:window|get_all_windows') return open ? ['main', 'hub'] : ['main'];
      if (command === 'plugin:window|scale_factor') return 1;
      if (command === 'plugin:window|outer_position') return { x: 0, y: 0 };
      if (command === 'plugin:window|outer_size') return { width: 1280, height: 800 };
      if (command === 'plugin:webview|create_webview_window') open = true;
      return null;
    });
    await openAuxWindow('hub', { mode: 'startup' });
    const created = bridge.calls.find((c) => c.command === 'plugin:webview|create_webview_window');
    expect(created?.args).toMatchObject({
      options: {
        label: 'hub',
        url: 'index.html?view=hub&mode=startup',
        title: auxWindowTable.hub.title,
        width: 1040,
        height: 680,
        minWidth: 900,
        minHeight: 600,
        x: 120,
        y: 60,
        parent: 'main',
        visible: false,
        decorations: false,
        minimizable: false,
      },
    });
    await openAuxWindow('hub', { mode: 'menu' });
    expect(bridge.calls.filter((c) => c.command === 'plugin:webview|create_webview_window')).toHaveLength(1);
    expect(bridge.calls.at(-1)).toMatchObject({ command: 'plugin:window|set_focus', args: { label: 'hub' } });
  });

  it('answers each of two calls with its own value and passes a thrown error on', async () => {
    bridge = installFakeBridge();
    const stop = serveMain({
      twice: (args) => (args as number) * 2,
      slow: () => new Promise((done) => setTimeout(() => done('late'), 20)),
      fail: () => {
        throw new Error('no way');
      },
    });
    await Promise.resolve();
    const [slow, twice] = await Promise.all([callMain('slow'), callMain('twice', 21)]);
    expect([slow, twice]).toEqual(['late', 42]);
    await expect(callMain('fail')).rejects.toThrow('no way');
    stop();
  });

  it('leaves a call of an action nobody serves pending', async () => {
    bridge = installFakeBridge();
    const stop = serveMain({});
    const outcome = await Promise.race([
      callMain('unknown').then(
        () => 'settled',
        () => 'settled',
      ),
      new Promise((done) => setTimeout(() => done('pending'), 50)),
    ]);
    expect(outcome).toBe('pending');
    stop();
  });
});
