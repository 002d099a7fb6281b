// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { useState } from 'react';
import { InlineField } from './InlineField';

afterEach(cleanup);

function type(el: HTMLElement, text: string) {
  act(() => el.focus());
  fireEvent.change(el, { target: { value: text } });
}

describe('InlineField', () => {
  test('Enter commits the typed text; Escape and an unchanged text commit nothing and show the value again', () => {
    const onCommit = vi.fn();
    render(<InlineField value="old" onCommit={onCommit} />);
    const input = screen.getByDisplayValue('old');

    type(input, 'typed');
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(onCommit).not.toHaveBeenCalled();
    expect(document.activeElement).not.toBe(input);
    expect(input).toHaveProperty('value', 'old');

    type(input, 'old');
    act(() => input.blur());
    expect(onCommit).not.toHaveBeenCalled();

    type(input, 'new');
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onCommit).toHaveBeenCalledExactlyOnceWith('new');
  });

  test('a text the validator refuses is not committed and the field reverts', () => {
    const onCommit = vi.fn();
    render(<InlineField value="3+12" onCommit={onCommit} validate={(t) => /^\d/.test(t)} />);
    const input = screen.getByDisplayValue('3+12');
    type(input, 'soon');
    act(() => input.blur());
    expect(onCommit).not.toHaveBeenCalled();
    expect(input).toHaveProperty('value', '3+12');
  });

  test('commits to the row it was opened for when the row changes during the edit', () => {
    const commits: string[] = [];
    let switchRow = () => {};
    function Row() {
      const [row, setRow] = useState('row 1');
      switchRow = () => setRow('row 2');
      return <InlineField value={`${row} text`} onCommit={(text) => commits.push(`${row}: ${text}`)} />;
    }
    render(<Row />);
    const input = screen.getByDisplayValue('row 1 text');
    type(input, 'edited');
    act(() => switchRow());
    expect(input).toHaveProperty('value', 'edited');
    act(() => input.blur());
    expect(commits).toEqual(['row 1: edited']);
    expect(input).toHaveProperty('value', 'row 2 text');
  });

  test('Shift+Enter stays in a multi-line field; plain Enter leaves it; keys never reach the window', () => {
    const onCommit = vi.fn();
    const windowKeys = vi.fn();
    window.addEventListener('keydown', windowKeys);
    render(<InlineField value="" multiline onCommit={onCommit} />);
    const area = screen.getByRole('textbox');
    expect(area.tagName).toBe('TEXTAREA');
    type(area, 'line one');
    fireEvent.keyDown(area, { key: 'Enter', shiftKey: true });
    expect(document.activeElement).toBe(area);
    fireEvent.keyDown(area, { key: 'Enter' });
    expect(onCommit).toHaveBeenCalledExactlyOnceWith('line one');
    expect(windowKeys).not.toHaveBeenCalled();
    window.removeEventListener('keydown', windowKeys);
  });

  test('Ctrl+click commits a running edit first, then runs its action without taking the caret', () => {
    const order: string[] = [];
    render(
      <InlineField
        value="84"
        onCommit={(t) => order.push(`commit ${t}`)}
        onCtrlClick={() => order.push('ctrl')}
      />,
    );
    const input = screen.getByDisplayValue('84');
    type(input, '96');
    fireEvent.mouseDown(input, { ctrlKey: true });
    expect(order).toEqual(['commit 96', 'ctrl']);
    expect(document.activeElement).not.toBe(input);

    const notPrevented = fireEvent.mouseDown(input, { ctrlKey: true });
    expect(notPrevented).toBe(false);
    expect(order).toEqual(['commit 96', 'ctrl', 'ctrl']);
  });
});
