// Driving the editor's sheet through WebDriver: where a page point lies on the freshly
// fitted stage, pointer gestures and key chords.

import { freshHome, scriptedDialogs, until, waitForPage, withApp } from './app.mjs';

// The page's pixel size at resolution 8, and the centres of picture cells as fractions of A4.
export const PAGE_PX = { w: 4762, h: 6735 };
export const ROW1_PICTURE = { x: 222 / 595.28, y: 173 / 841.89 };
export const ROW3_PICTURE = { x: 222 / 595.28, y: 456 / 841.89 };
export const ROW5_PICTURE = { x: 222 / 595.28, y: 739 / 841.89 };
export const ROW1_DIALOGUE = { x: 494 / 595.28, y: 173 / 841.89 };

// The fitted stage leaves a margin and keeps room for its scroll bar and footer.
const STAGE_MARGIN = 0.94;
const STAGE_SCROLLBAR = 14;
const STAGE_FOOTER = 22;

// WebDriver key codes.
export const SHIFT = '\uE008';
export const CONTROL = '\uE009';

/** The viewport point of a page fraction on the freshly fitted sheet stage. */
export async function stagePoint(session, fraction) {
  const box =
    await session.execute(`const el = document.querySelector('.lt-stagecol canvas[role="img"]').parentElement;
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, w: el.clientWidth - ${STAGE_SCROLLBAR}, h: el.clientHeight - ${STAGE_FOOTER} };`);
  const scale = Math.min(box.w / PAGE_PX.w, box.h / PAGE_PX.h) * STAGE_MARGIN;
  const camX = (PAGE_PX.w - box.w / scale) / 2;
  const camY = (PAGE_PX.h - box.h / scale) / 2;
  return {
    x: Math.round(box.left + (fraction.x * PAGE_PX.w - camX) * scale),
    y: Math.round(box.top + (fraction.y * PAGE_PX.h - camY) * scale),
  };
}

/** A pointer gesture through WebDriver actions along the given viewport points. */
export function pointerPath(session, points) {
  const [first, ...rest] = points;
  const actions = [
    { type: 'pointerMove', duration: 0, origin: 'viewport', x: first.x, y: first.y },
    { type: 'pointerDown', button: 0 },
    ...rest.map((p) => ({ type: 'pointerMove', duration: 40, origin: 'viewport', x: p.x, y: p.y })),
    { type: 'pointerUp', button: 0 },
  ];
  return session.command('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'pen', parameters: { pointerType: 'mouse' }, actions }],
  });
}

/** Presses one key chord through WebDriver actions. */
export async function chord(session, ...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
  await session.command('POST', '/actions', {
    actions: [{ type: 'key', id: 'keys', actions: [...down, ...up] }],
  });
  await session.command('DELETE', '/actions');
}

// The stage canvas's backing size and its box in the viewport; the canvas is sized to its
// stage, and the sheet fitted into it, once the stage has been laid out.
const STAGE_STATE = `const canvas = document.querySelector('.lt-stagecol canvas[role="img"]');
  if (!canvas) return null;
  const stage = canvas.parentElement;
  const r = stage.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const fitted = canvas.width === Math.max(1, Math.round(stage.clientWidth * ratio)) &&
    canvas.height === Math.max(1, Math.round(stage.clientHeight * ratio));
  return fitted && r.width > 0 ? [r.left, r.top, r.width, r.height].join() : null;`;

/**
 * Waits until the sheet's stage is laid out, sized and fitted, and its box has stayed the same
 * between two looks (the window may still be settling to its size).
 */
export async function stageSettled(session, timeoutMs = 30_000) {
  let last = null;
  await until(
    'the fitted sheet stage',
    async () => {
      const now = await session.execute(STAGE_STATE);
      const same = now !== null && now === last;
      last = now;
      return same;
    },
    timeoutMs,
  );
}

/** Waits until the page and the editor's sheet are there, with the sheet fitted to its stage. */
export async function editorReady(session) {
  await waitForPage(session);
  await stageSettled(session);
}

/** The stage's pixels in a small square about a viewport point, in short. */
export function stagePixels(session, point, radius = 4) {
  return session.execute(
    `const [x, y, radius] = arguments;
     const canvas = document.querySelector('.lt-stagecol canvas[role="img"]');
     const r = canvas.getBoundingClientRect();
     const sx = canvas.width / r.width;
     const sy = canvas.height / r.height;
     const cx = Math.round((x - r.left) * sx);
     const cy = Math.round((y - r.top) * sy);
     const data = canvas.getContext('2d').getImageData(cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1).data;
     let hash = 0x811c9dc5;
     for (const byte of data) hash = Math.imul(hash ^ byte, 0x01000193);
     return hash >>> 0;`,
    point.x,
    point.y,
    radius,
  );
}

/** True while the open project has unsaved changes (the dirty dot shows). */
export const isDirty = (session) => session.execute(`return !!document.querySelector('.lt-dirty')`);

/** True while the open project has no unsaved changes. */
export const isClean = (session) => session.execute(`return !document.querySelector('.lt-dirty')`);

/**
 * A short zigzag brush stroke about a page point (moved down by `dy` viewport pixels); waits
 * until it counts as an unsaved change and shows on the stage. Answers the stroke's centre.
 */
export async function stroke(session, fraction, dy = 0) {
  const at = await stagePoint(session, fraction);
  const centre = { x: at.x, y: at.y + dy };
  const points = [-40, -20, 0, 20, 40].map((dx, i) => ({ x: centre.x + dx, y: centre.y + (i % 2 ? 6 : -6) }));
  const middle = points[2];
  const before = await stagePixels(session, middle);
  await pointerPath(session, points);
  await until('the dirty dot', () => isDirty(session), 20_000);
  await until('the stroke on the stage', async () => (await stagePixels(session, middle)) !== before, 20_000);
  return centre;
}

/**
 * Every layer's pixels in short ("page/layer" → hash and inked count), read back from the
 * page's raster store. Fails when the page cannot read them back, so that two failed reads
 * never compare equal.
 */
export async function layerDigests(session) {
  const answer = await session.executeAsync(`const done = arguments[0];
    if (typeof window.__tsplLayerDigests !== 'function') done({ failed: 'the page has no layer read-back' });
    else window.__tsplLayerDigests().then((digests) => done({ digests }), (e) => done({ failed: String(e) }));`);
  if (answer.failed !== undefined) throw new Error(`reading the layers back failed: ${answer.failed}`);
  return answer.digests;
}

/**
 * Waits until the open project's layers read back and `ready(digests)` holds (a project still
 * opening may not read back yet); answers those digests.
 */
export async function layersReadBack(session, what, ready, timeoutMs = 60_000) {
  let digests = {};
  await until(what, async () => ready((digests = await layerDigests(session).catch(() => ({})))), timeoutMs);
  return digests;
}

/** The slot (row from 0, across pages) of every cut of the open project. */
export const cutSlots = (session) => session.execute(`return window.__tsplCutSlots()`);

/** Waits until the cuts lie on exactly these slots. */
export async function cutsOn(session, slots, what) {
  await until(what, async () => JSON.stringify(await cutSlots(session)) === JSON.stringify(slots));
}

/** Waits until page `index` (from 0) of the page strip is the page shown. */
export async function pageShown(session, index) {
  await until(`page ${index + 1} shown`, () =>
    session.execute(
      `const thumb = document.querySelectorAll('.tp-thumbs .tp-thumb')[arguments[0]];
       return !!thumb && thumb.classList.contains('active');`,
      index,
    ),
  );
  await stageSettled(session);
}

/**
 * Opens menu number `menu` of the menu bar and clicks an entry: the one whose text starts with
 * `entry`, or entry number `entry` when it is a number.
 */
export async function chooseMenuEntry(session, menu, entry) {
  await session.execute(
    `document.querySelectorAll('.mb-bar .mb-menu:not(.mb-switcher) > .mb-label')[arguments[0]].click()`,
    menu,
  );
  await until(`the menu entry ${entry}`, () =>
    session.execute(
      `const entries = [...document.querySelectorAll('.mb-drop .mb-entry')];
       const found = typeof arguments[0] === 'number' ? entries[arguments[0]] : entries.find((e) => e.textContent.startsWith(arguments[0]));
       if (found) found.click();
       return !!found;`,
      entry,
    ),
  );
}

/** The text of the first element matching a selector, or null. */
export const text = (session, selector) =>
  session.execute(
    `const el = document.querySelector(arguments[0]); return el ? el.textContent : null;`,
    selector,
  );

/** Clicks the element of that index among those matching a selector; false when there is none. */
export const click = (session, selector, index = 0) =>
  session.execute(
    `const el = document.querySelectorAll(arguments[0])[arguments[1]]; if (!el) return false; el.click(); return true;`,
    selector,
    index,
  );

/** Selects the row under a point with the select tool and shows the cut tab of the side panel. */
export async function selectRowAt(session, point) {
  await chord(session, 'v');
  await pointerPath(session, [point]);
  await click(session, '[role="tab"]', 0);
  await until(
    'the row buttons',
    async () => (await session.execute(`return document.querySelectorAll('.tp-grid2 .tp-btn').length`)) === 4,
  );
}

/**
 * Runs `body` on the program started in `home` (a fresh one by default) with its dialogs answered
 * from a script (nothing is answered until the test says so) and English texts (`extraEnv` adds
 * to its environment), once the editor's sheet is ready. `body` gets the launched program's
 * {session, screenshot, …}, `home`, the scripted `dialogs` ({answer, asked}) and the paths of
 * their `script` and `log`.
 */
export async function withEditor(body, { home = freshHome(), args = [], extraEnv = {} } = {}) {
  const dialogs = scriptedDialogs(home.root);
  const { TESSAPLAN_DIALOG_SCRIPT: script, TESSAPLAN_DIALOG_LOG: log } = dialogs.env;
  await withApp(
    { home, args, extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8', ...extraEnv } },
    async (app) => {
      await editorReady(app.session);
      await body({ ...app, home, dialogs, script, log });
    },
  );
}

/** Sets a form control's value the way a user's choice or typing does, so React sees the change. */
export function setFieldValue(session, selector, value) {
  return session.execute(
    `const el = document.querySelector(arguments[0]);
     const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, arguments[1]);
     el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));`,
    selector,
    value,
  );
}

/**
 * Makes the window showing `view` ("main" or "hub") the one WebDriver drives. A window that
 * goes away while the windows are looked through (the Hub closing) is passed over.
 */
export async function switchToView(session, view) {
  await until(`the ${view} window`, async () => {
    for (const handle of await session.windowHandles()) {
      const url = await session
        .command('POST', '/window', { handle })
        .then(() => session.url())
        .catch(() => '');
      if (url !== '' && (view === 'hub') === url.includes('view=hub')) return true;
    }
    return false;
  });
}
