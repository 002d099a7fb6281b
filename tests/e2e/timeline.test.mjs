// The timeline in the real program with real sound: WAV, MP3 and OGG files encoded by ffmpeg
// are dropped on the timeline of a saved project and copied under "Audio/"; each plays through
// a real sound server (the playhead runs and the level meters light), gain and mute are saved
// in the manifest and come back on reopening; a blade split and its undo give back the exact
// cut lengths. A screenshot of the view is kept in each language.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { freshHome, sleep, until, waitForPage, withApp } from './lib/app.mjs';
import {
  CONTROL,
  ROW1_PICTURE,
  ROW3_PICTURE,
  SHIFT,
  chord,
  editorReady,
  pointerPath,
  stroke,
  withEditor,
} from './lib/editor.mjs';
import { encodeTestSound, startSoundServer } from './lib/sound.mjs';

const work = mkdtempSync(join(tmpdir(), 'tessaplan-timeline-'));
let sound;
before(async () => {
  sound = await startSoundServer(join(work, 'sound'));
});
after(async () => {
  await sound?.stop();
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

const names = ['Tone.wav', 'Voice.mp3', 'Music.ogg'];
const project = { dir: join(work, 'Reel'), file: join(work, 'Reel', 'Reel.tspl') };

const q = (session, script, ...args) => session.execute(script, ...args);

async function showTimeline(session) {
  await chord(session, SHIFT, '3');
  await until(
    'the timeline',
    () => q(session, `return !!document.querySelector('[data-role="timeline"]')`),
    20_000,
  );
}

/** Drops files on the timeline as the page receives a drop from the desktop. */
function dropFiles(session, files) {
  return session.execute(
    `const dt = new DataTransfer();
     for (const [name, b64] of arguments[0]) {
       const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
       dt.items.add(new File([bytes], name, { type: '' }));
     }
     const view = document.querySelector('[data-role="timeline"]');
     for (const type of ['dragenter', 'dragover', 'drop'])
       view.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));`,
    files.map((file) => [file.split('/').pop(), readFileSync(file).toString('base64')]),
  );
}

const heads = (session) =>
  q(
    session,
    `return [...document.querySelectorAll('[data-role="audio-head"]')].map((h) => ({
       name: h.querySelector('.tl-audio-name').textContent,
       muted: h.querySelector('[data-role="mute"]').getAttribute('aria-pressed') === 'true',
       gain: h.querySelector('[data-role="gain-input"]').value,
     }))`,
  );

const clickIn = (session, selector, index = 0) =>
  q(
    session,
    `const el = document.querySelectorAll(arguments[0])[arguments[1]]; el.click(); return true;`,
    selector,
    index,
  );

// Lit meter segments: the canvas holds full-opacity pixels only where a level is shown.
const meterLit = (session) =>
  q(
    session,
    `const c = document.querySelector('[data-role="level-meter"]');
     const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
     let lit = 0;
     for (let i = 0; i < d.length; i += 4) if (d[i + 3] === 255 && (d[i] > 150 || d[i + 1] > 150)) lit += 1;
     return lit;`,
  );

const timecode = (session) => q(session, `return document.querySelector('[data-role="timecode"]').value`);
// Whole seconds of a time code m:ss:ff.
const seconds = (tc) => {
  const [m, s] = tc.split(':').map(Number);
  return m * 60 + s;
};

const blockWidths = (session) =>
  q(
    session,
    `return [...document.querySelectorAll('[data-role="cut-block"]')].map((b) => parseFloat(b.style.width))`,
  );

async function playAndHear(session, label) {
  await chord(session, '\uE011'); // Home
  await clickIn(session, '[data-role="play"]');
  await until(`${label}: the playhead to run`, async () => seconds(await timecode(session)) >= 1, 30_000);
  await until(`${label}: the meters to move`, async () => (await meterLit(session)) > 0, 30_000);
  await clickIn(session, '[data-role="play"]');
}

test('sound files dropped on a saved project are copied, play, keep gain and mute, and a split undoes exactly', async () => {
  const files = names.map((name) => encodeTestSound(join(work, name)));
  await withEditor(
    async ({ session, screenshot, dialogs }) => {
      await stroke(session, ROW1_PICTURE);
      await stroke(session, ROW3_PICTURE);
      dialogs.answer([{ kind: 'save', answer: project.dir }]);
      await chord(session, CONTROL, 's');
      await until('the first save', () => existsSync(project.file), 30_000);

      await showTimeline(session);
      await until('two cut blocks', async () => (await blockWidths(session)).length === 2, 20_000);
      await dropFiles(session, files);
      await until('three sound lanes', async () => (await heads(session)).length === 3, 60_000);
      assert.deepEqual(
        (await heads(session)).map((h) => h.name),
        names,
      );
      // Each copy is written beside its final name first, so the names themselves are waited for.
      await until(
        'the copies under Audio',
        () => names.every((name) => existsSync(join(project.dir, 'Audio', name))),
        30_000,
      );
      for (const [i, name] of names.entries())
        assert.deepEqual(
          readFileSync(join(project.dir, 'Audio', name)),
          readFileSync(files[i]),
          `${name} copied as it was`,
        );

      // Each sound alone: the others muted.
      for (let solo = 0; solo < 3; solo += 1) {
        for (let i = 0; i < 3; i += 1) {
          const muted = (await heads(session))[i].muted;
          if (muted !== (i !== solo)) await clickIn(session, '[data-role="mute"]', i);
        }
        await playAndHear(session, names[solo]);
        await until('the meters to rest', async () => (await meterLit(session)) === 0, 30_000);
      }

      // Gain typed into the first lane head; the second track muted.
      for (let i = 0; i < 3; i += 1)
        if ((await heads(session))[i].muted !== (i === 1)) await clickIn(session, '[data-role="mute"]', i);
      const field = await q(
        session,
        `const r = document.querySelectorAll('[data-role="gain-input"]')[0].getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
      );
      await pointerPath(session, [field]);
      await until(
        'the gain field to take typing',
        () => q(session, `return document.activeElement?.dataset.role === 'gain-input'`),
        10_000,
      );
      await chord(session, CONTROL, 'a');
      await session.command('POST', '/actions', {
        actions: [
          {
            type: 'key',
            id: 'keys',
            actions: [...'-6\uE007'].flatMap((value) => [
              { type: 'keyDown', value },
              { type: 'keyUp', value },
            ]),
          },
        ],
      });
      await until('the gain', async () => (await heads(session))[0].gain === '-6.00dB', 10_000);

      // A blade split of the first cut at 0.5 s, then undo: the lengths come back exactly.
      const before = await blockWidths(session);
      assert.deepEqual(before, [160, 160]);
      await chord(session, 'c');
      const block = await q(
        session,
        `const r = document.querySelector('[data-role="cut-block"]').getBoundingClientRect(); return { x: Math.round(r.left + 40), y: Math.round(r.top + r.height / 2) };`,
      );
      await chord(session, '\uE011'); // Home: the playhead far from the cut point
      await pointerPath(session, [block]);
      await until('the split', async () => (await blockWidths(session)).length === 3, 20_000);
      const split = await blockWidths(session);
      assert.ok(
        Math.abs(split[0] - 40) < 1 && Math.abs(split[0] + split[1] - 160) < 1e-9 && split[2] === 160,
        `split widths ${split}`,
      );
      await chord(session, CONTROL, 'z');
      await until('the undo', async () => (await blockWidths(session)).length === 2, 20_000);
      assert.deepEqual(await blockWidths(session), before);
      await chord(session, 'v');

      await chord(session, CONTROL, 's');
      await until(
        'the save',
        async () => {
          const tracks = JSON.parse(readFileSync(project.file, 'utf8')).audioTracks ?? [];
          return tracks.length === 3 && tracks[0].gainDb === -6 && tracks[1].muted === true;
        },
        30_000,
      );
      const tracks = JSON.parse(readFileSync(project.file, 'utf8')).audioTracks;
      assert.deepEqual(
        tracks.map((t) => [t.fileName, t.relPath, t.muted === true, t.gainDb ?? 0]),
        [
          ['Tone.wav', 'Audio/Tone.wav', false, -6],
          ['Voice.mp3', 'Audio/Voice.mp3', true, 0],
          ['Music.ogg', 'Audio/Music.ogg', false, 0],
        ],
      );
      await screenshot('timeline-en');

      // A double-click on a cut shows its row in the sheet.
      const second = await q(
        session,
        `const r = document.querySelectorAll('[data-role="cut-block"]')[1].getBoundingClientRect(); return { x: Math.round(r.left + 20), y: Math.round(r.top + r.height / 2) };`,
      );
      await session.command('POST', '/actions', {
        actions: [
          {
            type: 'pointer',
            id: 'mouse',
            parameters: { pointerType: 'mouse' },
            actions: [
              { type: 'pointerMove', duration: 0, origin: 'viewport', ...second },
              ...[0, 1].flatMap(() => [
                { type: 'pointerDown', button: 0 },
                { type: 'pointerUp', button: 0 },
              ]),
            ],
          },
        ],
      });
      await until(
        'the sheet',
        () =>
          q(
            session,
            `return !!document.querySelector('.lt-app canvas[role="img"]') && !document.querySelector('[data-role="timeline"]')`,
          ),
        20_000,
      );
    },
    { home: freshHome(join(work, 'run1')), extraEnv: sound.env },
  );

  // A home of its own for each language, its choice stored by a first start.
  for (const lang of ['ja', 'ko']) {
    const langHome = freshHome(join(work, `run-${lang}`));
    const env = { ...sound.env, LANG: 'en_US.UTF-8' };
    await withApp({ home: langHome, extraEnv: env }, async ({ session }) => {
      await waitForPage(session);
      await session.execute('localStorage.setItem("tessaplan.lang.v1", arguments[0])', lang);
      // Local storage reaches the disk shortly after the write.
      await sleep(2_000);
    });
    await withApp(
      { home: langHome, args: [project.file], extraEnv: env },
      async ({ session, screenshot }) => {
        await editorReady(session);
        await until(
          'the reopened project',
          () => q(session, `return document.documentElement.lang === arguments[0]`, lang),
          20_000,
        );
        await showTimeline(session);
        await until('the reopened sound', async () => (await heads(session)).length === 3, 60_000);
        assert.deepEqual(
          (await heads(session)).map((h) => [h.muted, h.gain]),
          [
            [false, '-6.00dB'],
            [true, '+0.00dB'],
            [false, '+0.00dB'],
          ],
        );
        await playAndHear(session, 'the reopened mix');
        await screenshot(`timeline-${lang}`);
      },
    );
  }
});
