// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { setLanguage } from './language';
import { useCurrentLanguage, useT } from './useT';

function Probe() {
  const t = useT();
  const lang = useCurrentLanguage();
  return <p data-lang={lang}>{t('sheet.strip.info', { count: 1, rows: 5 })}</p>;
}

afterEach(async () => {
  cleanup();
  await setLanguage('ja');
});

test('components draw again in the new language when it changes', async () => {
  await setLanguage('ja');
  render(<Probe />);
  expect(screen.getByText('1 カット / 5 行').dataset.lang).toBe('ja');
  await act(() => setLanguage('en'));
  expect(screen.getByText('1 cut / 5 rows').dataset.lang).toBe('en');
  expect(document.documentElement.lang).toBe('en');
  await act(() => setLanguage('ko'));
  expect(screen.getByText('컷 1개 / 5행').dataset.lang).toBe('ko');
});
