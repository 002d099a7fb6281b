import { cleanup, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import { setLanguage } from '../../i18n/language';
import { ColorPicker, type ColorPickerProps } from './ColorPicker';
import '../../style/theme.css';

beforeAll(() => setLanguage('en'));
afterEach(cleanup);

/** A picker whose value follows what it produces, like its owners keep it. */
function mount(over: Partial<ColorPickerProps> & { initial?: string } = {}) {
  const onChange = vi.fn();
  const onClose = vi.fn();
  function Owner() {
    const [value, setValue] = useState(over.initial ?? '#e53935');
    return (
      <div>
        <p>outside</p>
        <ColorPicker
          value={value}
          anchor={{ x: 40, y: 40 }}
          sample={over.sample}
          onChange={(c) => {
            onChange(c);
            setValue(c);
          }}
          onClose={onClose}
        />
      </div>
    );
  }
  render(<Owner />);
  return { onChange, onClose };
}

const field = (name: string) =>
  screen.getByRole(name === 'HEX' ? 'textbox' : 'spinbutton', { name }) as HTMLInputElement;

describe('ColorPicker', () => {
  test('a grey puts the hue at 0 and the ring on the pad’s left edge; the pad sets saturation and value', async () => {
    const { onChange } = mount({ initial: '#808080' });
    expect((screen.getByRole('slider', { name: 'H' }) as HTMLInputElement).value).toBe('0');
    const pad = screen.getByTestId('sv-pad').getBoundingClientRect();
    const ring = screen.getByTestId('sv-ring').getBoundingClientRect();
    expect(ring.left + ring.width / 2).toBeCloseTo(pad.left, 0);

    await commands.dispatchPointer([
      { type: 'mousePressed', x: pad.left + 100, y: pad.top + 10 },
      { type: 'mouseMoved', x: pad.right + 50, y: pad.top - 30 },
      { type: 'mouseReleased', x: pad.right + 50, y: pad.top - 30 },
    ]);
    expect(onChange).toHaveBeenLastCalledWith('#ff0000');
    expect(field('HEX').value).toBe('#ff0000');
  });

  test('HEX takes only # and six digits, lower-cased; R/G/B are rounded and clamped', async () => {
    const { onChange } = mount({ initial: '#000000' });
    await userEvent.fill(field('HEX'), 'abcdef');
    await userEvent.fill(field('HEX'), '#abc');
    expect(onChange).not.toHaveBeenCalled();
    await userEvent.fill(field('HEX'), '#ABCDEF');
    expect(onChange).toHaveBeenLastCalledWith('#abcdef');

    await userEvent.fill(field('R'), '300');
    expect(onChange).toHaveBeenLastCalledWith('#ffcdef');
    expect(field('R').value).toBe('255');
    await userEvent.fill(field('G'), '');
    expect(onChange).toHaveBeenLastCalledWith('#ff00ef');
  });

  test('the eyedropper previews and samples the sheet; Escape first ends it, then closes the picker', async () => {
    const sheetLeft = Math.round(window.innerWidth / 2);
    const onSheet = sheetLeft + 20;
    const sample = (x: number) => (x > sheetLeft ? '#123456' : null);
    const { onChange, onClose } = mount({ sample });
    await userEvent.click(screen.getByRole('button', { name: /^Eyedropper/ }));
    const layer = screen.getByTestId('eyedropper-layer');

    await commands.dispatchPointer([{ type: 'mouseMoved', x: 100, y: 300 }]);
    const none = layer.querySelector('.tp-dropper-preview') as HTMLElement;
    expect(none.classList.contains('tp-none')).toBe(true);
    expect(none.getBoundingClientRect().left).toBeCloseTo(114, 0);
    await commands.dispatchPointer([
      { type: 'mousePressed', x: 100, y: 300 },
      { type: 'mouseReleased', x: 100, y: 300 },
    ]);
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.queryByTestId('eyedropper-layer')).not.toBeNull();

    await userEvent.keyboard('{Escape}');
    expect(screen.queryByTestId('eyedropper-layer')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledOnce();

    await userEvent.click(screen.getByRole('button', { name: /^Eyedropper/ }));
    await commands.dispatchPointer([
      { type: 'mouseMoved', x: onSheet, y: 300 },
      { type: 'mousePressed', x: onSheet, y: 300 },
      { type: 'mouseReleased', x: onSheet, y: 300 },
    ]);
    expect(onChange).toHaveBeenCalledExactlyOnceWith('#123456');
    expect(screen.queryByTestId('eyedropper-layer')).toBeNull();
  });

  test('without a sampler there is no eyedropper; a press outside closes the picker', async () => {
    const { onClose } = mount();
    expect((screen.getByRole('button', { name: /^Eyedropper/ }) as HTMLButtonElement).disabled).toBe(true);
    await userEvent.click(field('R'));
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(screen.getByText('outside'), { force: true });
    expect(onClose).toHaveBeenCalledOnce();
  });
});
