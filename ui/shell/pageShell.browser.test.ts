import { afterEach, describe, expect, test, vi } from 'vitest';
import page from '../index.html?raw';
import { invoke, isNativeHost } from '../host/host';
import { askConfirm, showMessage } from '../host/messageBoxes';

/** The page's inline guard script, exactly as the page holds it. */
function guardScript(): string {
  const scripts = new DOMParser().parseFromString(page, 'text/html').querySelectorAll('script:not([src])');
  expect(scripts).toHaveLength(1);
  return scripts[0].textContent!;
}

/** A fresh window of its own for one run of the script. */
function blankWindow(): Window & typeof globalThis {
  const frame = document.createElement('iframe');
  document.body.append(frame);
  return frame.contentWindow as Window & typeof globalThis;
}

describe('page shell', () => {
  test('puts the guard script in the body before the root, after the module script and style sheet of the head', () => {
    const doc = new DOMParser().parseFromString(page, 'text/html');
    expect(doc.documentElement.lang).toBe('en');
    expect(doc.title).toBe('Tessaplan');
    expect(doc.querySelector('meta[name="viewport"]')?.getAttribute('content')).toBe(
      'width=device-width, initial-scale=1.0',
    );
    expect(doc.head.querySelectorAll('script[type="module"]')).toHaveLength(1);
    expect(doc.head.querySelectorAll('link[rel="stylesheet"]')).toHaveLength(1);
    expect(doc.head.querySelector('link[rel="icon"]')?.getAttribute('type')).toBe('image/svg+xml');
    expect(
      Array.from(doc.body.children, (child) => child.tagName + (child.id ? '#' + child.id : '')),
    ).toEqual(['SCRIPT', 'DIV#root']);
  });

  test('leaves a bridge the host injected alone', () => {
    const win = blankWindow();
    const injected = { metadata: { currentWindow: { label: 'hub' } } };
    Object.assign(win, { __TESSAPLAN_IPC__: injected });
    win.eval(guardScript());
    expect(win.__TESSAPLAN_IPC__).toBe(injected);
    expect(win.__TESSAPLAN_BROWSER__).toBeUndefined();
  });

  test('installs a substitute labelled "main" whose calls reject, when the host is absent', async () => {
    const win = blankWindow();
    win.eval(guardScript());
    const substitute = win.__TESSAPLAN_IPC__!;
    expect(win.__TESSAPLAN_BROWSER__).toBe(true);
    expect(substitute.metadata).toEqual({
      currentWindow: { label: 'main' },
      currentWebview: { label: 'main' },
    });
    expect(substitute.transformCallback(() => undefined)).toBe(0);
    const refusal = 'the host interface is not available in the browser';
    await expect(substitute.invoke('save_begin', {})).rejects.toBe(refusal);
  });
});

describe('browser preview', () => {
  afterEach(() => vi.restoreAllMocks());

  test('is not the host: calls fail and questions and messages use the browser boxes', async () => {
    window.eval(guardScript());
    expect(isNativeHost()).toBe(false);
    await expect(invoke('startup_file')).rejects.toMatch(/not available in the browser/);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const alert = vi.spyOn(window, 'alert').mockReturnValue(undefined);
    await expect(askConfirm('Exit Tessaplan?')).resolves.toBe(false);
    await showMessage('Failed.', true);
    expect(confirm).toHaveBeenCalledWith('Exit Tessaplan?');
    expect(alert).toHaveBeenCalledWith('Failed.');
  });
});
