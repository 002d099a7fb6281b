import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { userEvent } from 'vitest/browser';
import { installBrowserKeyGuard, installContextMenuGuard, installFileDropGuard } from './guards';

let removers: Array<() => void> = [];
beforeEach(() => {
  document.body.innerHTML = '';
  removers = [
    installContextMenuGuard(document),
    installBrowserKeyGuard(window),
    installFileDropGuard(window),
  ];
});
afterEach(() => removers.forEach((remove) => remove()));

function mount(html: string): HTMLElement {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  document.body.append(holder);
  return holder.firstElementChild as HTMLElement;
}

/** True when the event went through without its default being prevented. */
const rightClick = (target: Node) =>
  target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }));

describe('context menu', () => {
  test.each([
    ['a text input', '<input type="text">'],
    ['an input without a type', '<input>'],
    ['a search field', '<input type="search">'],
    ['a text area', '<textarea></textarea>'],
    ['an editable element', '<div contenteditable="true">x</div>'],
    ['an element with an empty contenteditable', '<div contenteditable="">x</div>'],
  ])('appears in %s', (_, html) => {
    expect(rightClick(mount(html))).toBe(true);
  });

  test('appears on text and inline elements inside an editable element', () => {
    const editable = mount('<div contenteditable="true">one <b>two</b></div>');
    expect(rightClick(editable.querySelector('b')!)).toBe(true);
    expect(rightClick(editable.firstChild!)).toBe(true);
  });

  test.each([
    ['a number field', '<input type="number">'],
    ['a slider', '<input type="range">'],
    ['a check box', '<input type="checkbox">'],
    ['a radio button', '<input type="radio">'],
    ['a button input', '<input type="button" value="b">'],
    ['a colour input', '<input type="color">'],
    ['a plain element', '<div>x</div>'],
    ['a button', '<button>b</button>'],
    ['an element whose contenteditable is "false"', '<div contenteditable="false">x</div>'],
    ['a canvas', '<canvas></canvas>'],
  ])('is refused on %s', (_, html) => {
    expect(rightClick(mount(html))).toBe(false);
  });

  test('a real right click in a text field is let through, on the page refused', async () => {
    const seen: boolean[] = [];
    const record = (event: Event) => seen.push(event.defaultPrevented);
    window.addEventListener('contextmenu', record);
    try {
      await userEvent.click(mount('<input type="text">'), { button: 'right' });
      await userEvent.click(mount('<p>text</p>'), { button: 'right' });
    } finally {
      window.removeEventListener('contextmenu', record);
    }
    expect(seen).toEqual([false, true]);
  });
});

describe('browser keys', () => {
  /** Presses real keys; answers, for each keydown the page's own bubbling handler got, key and prevented state. */
  async function press(keys: string) {
    const field = mount('<textarea></textarea>') as HTMLTextAreaElement;
    field.focus();
    const seen: Array<[string, boolean]> = [];
    const pageHandler = (event: KeyboardEvent) => {
      if (!['Control', 'Shift', 'Alt', 'Meta'].includes(event.key))
        seen.push([event.key, event.defaultPrevented]);
    };
    window.addEventListener('keydown', pageHandler);
    try {
      await userEvent.keyboard(keys);
    } finally {
      window.removeEventListener('keydown', pageHandler);
    }
    return seen;
  }

  test.each([
    ['F5', '{F5}', 'F5'],
    ['F12', '{F12}', 'F12'],
    ['Ctrl+Shift+I', '{Control>}{Shift>}I{/Shift}{/Control}', 'I'],
    ['Alt+ArrowLeft', '{Alt>}{ArrowLeft}{/Alt}', 'ArrowLeft'],
    ['Ctrl+0', '{Control>}0{/Control}', '0'],
    ['Ctrl+=', '{Control>}={/Control}', '='],
  ])('%s has its default prevented and still reaches the page handler', async (_, keys, key) => {
    expect(await press(keys)).toEqual([[key, true]]);
  });

  test('ordinary typing is left alone', async () => {
    expect(await press('ab')).toEqual([
      ['a', false],
      ['b', false],
    ]);
  });
});

describe('file drops', () => {
  const drag = (type: 'dragover' | 'drop', fill: (data: DataTransfer) => void) => {
    const data = new DataTransfer();
    fill(data);
    return document.body.dispatchEvent(
      new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }),
    );
  };
  const withFile = (data: DataTransfer) => data.items.add(new File(['x'], 'a.wav', { type: 'audio/wav' }));
  const withText = (data: DataTransfer) => data.setData('text/plain', 'words');

  test.each(['dragover', 'drop'] as const)('a %s carrying files has its default prevented', (type) => {
    expect(drag(type, withFile)).toBe(false);
  });

  test.each(['dragover', 'drop'] as const)('a %s carrying only text is left alone', (type) => {
    expect(drag(type, withText)).toBe(true);
  });
});
