// Layout in every language at the default window size: the colour picker's R, G and B fields
// show three digits, layer names keep their room in the side panel, and the text box shows
// its whole hint. Screenshots of each are kept as artifacts.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { freshHome, sleep, until, withApp } from './lib/app.mjs';
import { ROW3_PICTURE, chord, click, editorReady, pointerPath, stagePoint } from './lib/editor.mjs';

const LOCALES = { ja: 'ja_JP.UTF-8', en: 'en_US.UTF-8', ko: 'ko_KR.UTF-8' };

// How much of an element's text (its value, else its placeholder or text, or the text given)
// does not fit its content box, in px.
const cutOff = (session, selector, text = null) =>
  session.execute(
    `const el = document.querySelector(arguments[0]); const s = getComputedStyle(el);
     const ctx = document.createElement('canvas').getContext('2d'); ctx.font = s.font;
     const shown = arguments[1] ?? (el.value || el.placeholder || el.textContent);
     const room = el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
     return Math.ceil(ctx.measureText(shown).width - room);`,
    selector,
    text,
  );

for (const [lang, locale] of Object.entries(LOCALES)) {
  test(`the picker, the layer list and the text box fit their texts in ${lang}`, async () => {
    await withApp(
      { home: freshHome(), extraEnv: { LANG: locale, LC_ALL: locale, LANGUAGE: lang } },
      async ({ session, screenshot }) => {
        await editorReady(session);
        await until(
          `the UI in ${lang}`,
          async () => (await session.execute('return document.documentElement.lang')) === lang,
        );

        // The layer list at the default panel width.
        await click(session, '[role="tab"]', 1);
        await until('the layer list', () =>
          session.execute(`return !!document.querySelector('.tp-layer .tp-layer-name')`),
        );
        const nameRoom = await session.execute(
          `return document.querySelector('.tp-layer .tp-layer-name').clientWidth`,
        );
        assert.ok(nameRoom >= 60, `the layer name has ${nameRoom} px`);
        assert.ok((await cutOff(session, '.tp-layer .tp-layer-name')) <= 0, 'the layer name is whole');
        await screenshot(`layout-${lang}-layers`);

        // The colour picker with 229 in R.
        await click(session, 'button.tp-colour');
        await until('the colour picker', () =>
          session.execute(`return !!document.querySelector('.tp-picker-fields input[aria-label="R"]')`),
        );
        await session.execute(`const el = document.querySelector('.tp-picker-fields input[aria-label="R"]');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, '229');
        el.dispatchEvent(new Event('input', { bubbles: true }));`);
        await sleep(200);
        for (const channel of ['R', 'G', 'B']) {
          assert.ok(
            (await cutOff(session, `.tp-picker-fields input[aria-label="${channel}"]`, '229')) <= 0,
            `${channel} shows three digits`,
          );
        }
        assert.equal(
          await session.execute(
            `return document.querySelector('.tp-picker-fields input[aria-label="R"]').value`,
          ),
          '229',
        );
        await screenshot(`layout-${lang}-picker`);
        await click(session, 'button.tp-colour');
        await until(
          'the picker closed',
          async () => !(await session.execute(`return !!document.querySelector('.tp-picker-fields')`)),
        );

        // The text box with its hint.
        await chord(session, 't');
        await pointerPath(session, [await stagePoint(session, ROW3_PICTURE)]);
        await until('the text box', () =>
          session.execute(`return !!document.querySelector('.lt-stagecol textarea')`),
        );
        assert.ok((await cutOff(session, '.lt-stagecol textarea')) <= 0, 'the text box shows its whole hint');
        await screenshot(`layout-${lang}-textbox`);
        await chord(session, '\uE00C');
      },
    );
  });
}
