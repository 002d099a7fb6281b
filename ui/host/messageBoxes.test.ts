import { afterEach, describe, expect, test, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { askConfirm, showMessage } from './messageBoxes';

let fake: FakeBridge | undefined;
afterEach(() => {
  fake?.remove();
  vi.unstubAllGlobals();
});

describe('in the host', () => {
  test.each([
    [true, true],
    [false, false],
  ])('askConfirm answers %s when the native box answers %s', async (answer, expected) => {
    fake = installFakeBridge(() => answer);
    await expect(askConfirm('Close the project?')).resolves.toBe(expected);
    expect(fake.calls).toEqual([{ command: 'confirm_dialog', args: { message: 'Close the project?' } }]);
  });

  test('showMessage sends the text and the error flag, false unless given', async () => {
    fake = installFakeBridge();
    await showMessage('Saved.');
    await showMessage('Cannot save.', true);
    expect(fake.calls.map((call) => call.args)).toEqual([
      { message: 'Saved.', error: false },
      { message: 'Cannot save.', error: true },
    ]);
  });

  test('a failing box rejects and the caller decides', async () => {
    fake = installFakeBridge(() => Promise.reject('no window'));
    await expect(showMessage('x')).rejects.toBe('no window');
    await expect(askConfirm('x')).rejects.toBe('no window');
  });
});

test('in a browser the browser boxes are used', async () => {
  const confirm = vi.fn(() => true);
  const alert = vi.fn();
  vi.stubGlobal('window', { confirm, alert });
  await expect(askConfirm('Go on?')).resolves.toBe(true);
  await showMessage('Hello', true);
  expect(confirm).toHaveBeenCalledWith('Go on?');
  expect(alert).toHaveBeenCalledWith('Hello');
});
