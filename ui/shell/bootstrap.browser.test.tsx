import { expect, test } from 'vitest';
import { createRoot } from 'react-dom/client';
import { bootstrap } from './bootstrap';
import { ErrorBoundary } from './ErrorBoundary';

const waitFor = async (check: () => boolean) => {
  for (let tries = 0; tries < 100 && !check(); tries += 1)
    await new Promise((resolve) => setTimeout(resolve, 10));
  expect(check()).toBe(true);
};

test('renders the editor root into "root" with the window guards in place', async () => {
  const root = document.createElement('div');
  root.id = 'root';
  document.body.append(root);
  bootstrap();
  await waitFor(() => root.querySelector('.lt-app .mb-bar') !== null);
  const key = new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true });
  expect(document.body.dispatchEvent(key)).toBe(false);
  const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  expect(root.dispatchEvent(menu)).toBe(false);
});

test('a render failure below the error boundary leaves a notice instead of a blank window', async () => {
  const container = document.createElement('div');
  document.body.append(container);
  const Broken = (): never => {
    throw new Error('cannot draw the sheet');
  };
  createRoot(container).render(
    <ErrorBoundary>
      <Broken />
    </ErrorBoundary>,
  );
  await waitFor(() => container.querySelector('[role="alert"]') !== null);
  expect(container.textContent).toContain('cannot draw the sheet');
});
