// Project storage in the real program: strokes on two pages are saved into a new folder through
// the save chooser, the folder holds the manifest and content-named pictures (and the ".prev"
// after a second save), and a fresh start with the manifest as its argument shows every layer
// exactly as drawn. A damaged manifest with its ".prev" beside it offers the ".prev".

import assert from 'node:assert/strict';
import {
  cpSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { after, test } from 'node:test';

import { freshHome, scriptedDialogs, until, withApp } from './lib/app.mjs';
import {
  CONTROL,
  ROW1_PICTURE,
  ROW3_PICTURE,
  chord,
  click,
  editorReady,
  isClean,
  layerDigests,
  layersReadBack,
  pageShown,
  stroke,
  withEditor,
} from './lib/editor.mjs';

const HEX16_PICTURE = /^Pages\/[A-Za-z0-9_-]+\/[A-Za-z0-9_-]+-[0-9a-f]{16}\.png$/;

const work = mkdtempSync(join(tmpdir(), 'tessaplan-storage-'));
after(() => {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

const manifestOf = (file) => JSON.parse(readFileSync(file, 'utf8'));

const saved = { file: join(work, 'Board', 'Board.tspl'), digests: null };

test('strokes on two pages are saved into a new folder and come back, pixel for pixel, after a restart', async () => {
  await withEditor(
    async ({ session, screenshot, dialogs }) => {
      await stroke(session, ROW1_PICTURE);
      await click(session, '[role="tab"]', 2);
      await until(
        'the page strip',
        async () => session.execute(`return !!document.querySelector('.tp-strip > .tp-btn')`),
        20_000,
      );
      await click(session, '.tp-strip > .tp-btn');
      await until(
        'a second page',
        async () =>
          (await session.execute(`return document.querySelectorAll('.tp-thumbs .tp-thumb').length`)) === 2,
        20_000,
      );
      await click(session, '.tp-thumbs .tp-thumb', 1);
      await pageShown(session, 1);
      await stroke(session, ROW3_PICTURE);

      dialogs.answer([{ kind: 'save', answer: join(work, 'Board') }]);
      await chord(session, CONTROL, 's');
      await until('the first save', async () => existsSync(saved.file) && (await isClean(session)), 30_000);
      const first = manifestOf(saved.file);
      assert.equal(first.formatVersion, 4);
      const pictures = Object.values(first.layerFiles);
      assert.equal(pictures.length, 2, 'one picture per inked layer');
      for (const rel of pictures) {
        assert.match(rel, HEX16_PICTURE);
        assert.ok(existsSync(join(work, 'Board', rel)), `${rel} is on disk`);
      }
      assert.ok(!existsSync(`${saved.file}.prev`), 'a first save leaves no .prev');
      // The save came right after the stroke on page 2: its row is saved as a cut all the same.
      assert.deepEqual(
        first.cuts.map((c) => [first.sheet.pages.findIndex((p) => p.id === c.pageId), c.row]),
        [
          [0, 0],
          [1, 2],
        ],
      );
      assert.equal(dialogs.asked().filter((q) => q.kind === 'save').length, 1);

      // One more stroke on page 2 and a second save: only page 2 gets a new picture.
      await stroke(session, ROW1_PICTURE);
      await chord(session, CONTROL, 's');
      await until(
        'the second save',
        async () => existsSync(`${saved.file}.prev`) && (await isClean(session)),
        30_000,
      );
      const second = manifestOf(saved.file);
      const pageOne = Object.keys(first.layerFiles).find((key) => key.startsWith(first.sheet.pages[0].id));
      const pageTwo = Object.keys(first.layerFiles).find((key) => key.startsWith(first.sheet.pages[1].id));
      assert.equal(second.layerFiles[pageOne], first.layerFiles[pageOne], 'page 1 kept its picture');
      assert.notEqual(second.layerFiles[pageTwo], first.layerFiles[pageTwo], 'page 2 has a new picture');
      assert.deepEqual(
        manifestOf(`${saved.file}.prev`).layerFiles,
        first.layerFiles,
        'the .prev is the first manifest',
      );
      const onDisk = readdirSync(join(work, 'Board', 'Pages', first.sheet.pages[1].id)).sort();
      const expected = [first.layerFiles[pageTwo], second.layerFiles[pageTwo]]
        .map((rel) => rel.split('/').pop())
        .sort();
      assert.deepEqual(onDisk, expected, 'page 2 holds the new picture and the one the .prev names');
      assert.equal(
        dialogs.asked().filter((q) => q.kind === 'save').length,
        1,
        'a second save asks for no place',
      );

      saved.digests = await layerDigests(session);
      const layers = second.sheet.pages.reduce((n, page) => n + page.layers.length, 0);
      assert.equal(Object.keys(saved.digests).length, layers);
      assert.ok(Object.values(saved.digests).filter((d) => d.inked > 0).length === 2, 'two layers hold ink');
      await screenshot('storage-before-quit');
    },
    { home: freshHome(join(work, 'run1')) },
  );

  const again = freshHome(join(work, 'run2'));
  await withApp(
    { home: again, args: [saved.file], extraEnv: { LANG: 'en_US.UTF-8' } },
    async ({ session, screenshot }) => {
      await editorReady(session);
      const layers = Object.keys(saved.digests).length;
      await layersReadBack(
        session,
        'the reopened project',
        (digests) => Object.keys(digests).length === layers,
      );
      assert.deepEqual(await layerDigests(session), saved.digests);
      assert.ok(await isClean(session), 'a reopened project is clean');
      await screenshot('storage-after-reopen');

      // A stroke on the shown page's layer and a save: that layer alone gets a new picture.
      // Undone and saved again, the layer is written back as it was, not left as stroked.
      const opened = manifestOf(saved.file);
      const saveNow = async (what) => {
        await chord(session, CONTROL, 's');
        await until(what, () => isClean(session), 30_000);
        return manifestOf(saved.file).layerFiles;
      };
      await stroke(session, ROW3_PICTURE, 40);
      const stroked = await saveNow('the save after a stroke');
      const changed = Object.keys(stroked).filter((key) => stroked[key] !== opened.layerFiles[key]);
      assert.equal(changed.length, 1, 'one layer has a new picture');
      for (const key of Object.keys(opened.layerFiles).filter((k) => k !== changed[0]))
        assert.equal(stroked[key], opened.layerFiles[key], `${key} kept its picture`);
      await chord(session, CONTROL, 'z');
      await until('the stroke undone', async () => !(await isClean(session)), 20_000);
      const undone = await saveNow('the save after the undo');
      assert.notEqual(undone[changed[0]], stroked[changed[0]], 'the undone layer is written again');
      assert.deepEqual(await layerDigests(session), saved.digests);
      for (const key of Object.keys(opened.layerFiles).filter((k) => k !== changed[0]))
        assert.equal(undone[key], opened.layerFiles[key], `${key} still kept its picture`);
    },
  );
});

test('a damaged manifest with a .prev beside it offers the .prev, which opens unsaved', async (t) => {
  if (saved.digests === null) {
    t.skip('needs the project saved by the test before');
    return;
  }
  const folder = join(work, 'Damaged');
  cpSync(join(work, 'Board'), folder, { recursive: true });
  const file = join(folder, 'Damaged.tspl');
  // The last good manifest as the .prev: every picture it names is still in the folder.
  cpSync(join(folder, 'Board.tspl'), `${file}.prev`);
  writeFileSync(file, '{ "formatVersion": 4, "sheet": ');
  const home = freshHome(join(work, 'run3'));
  const dialogs = scriptedDialogs(home.root);
  dialogs.answer([{ kind: 'confirm', answer: true }]);
  await withApp(
    { home, args: [file], extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } },
    async ({ session }) => {
      await editorReady(session);
      await until('the offer', async () => dialogs.asked().some((q) => q.kind === 'confirm'), 30_000);
      const offer = dialogs.asked().find((q) => q.kind === 'confirm');
      assert.match(offer.message, /^The project file couldn't be read:\nError: /);
      assert.match(offer.message, /The previously saved state is still available\. Open that instead\?$/);
      const layers = Object.keys(saved.digests).length;
      await layersReadBack(session, 'the .prev project', (digests) => Object.keys(digests).length === layers);
      assert.deepEqual(await layerDigests(session), saved.digests, 'the .prev shows the last saved strokes');
      assert.ok(!(await isClean(session)), 'a project opened from its .prev is unsaved');
    },
  );
});

/** A small opaque black PNG (palette), as an older version left its layer pictures. */
function blackPng(size = 16) {
  const crc = (bytes) => {
    let c = ~0;
    for (const b of bytes) {
      c ^= b;
      for (let k = 0; k < 8; k += 1) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(data.length + 12);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), data.length + 8);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 3;
  const raw = Buffer.alloc((size + 1) * size, 0);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('PLTE', Buffer.from([0, 0, 0])),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

test('an old-format project is converted, saved over its own folder after asking, and its old pictures stay', async () => {
  const folder = join(work, 'Legacy');
  const legacyPicture = join(folder, 'Pages', 'p1', 'a.png');
  const page = { id: 'p1', index: 0, layers: [{ id: 'a', name: 'Layer 1', visible: true, opacity: 100 }] };
  const old = {
    formatVersion: 3,
    templateVersion: 1,
    resolutionK: 8,
    name: 'Legacy',
    fps: 24,
    aspectRatio: '16:9',
    sheet: { template: 'jp5', pages: [page] },
    cuts: [],
    showSound: false,
    createdAt: '2023-01-01T00:00:00.000Z',
  };
  mkdirSync(join(folder, 'Pages', 'p1'), { recursive: true });
  writeFileSync(legacyPicture, blackPng());
  writeFileSync(join(folder, 'project.json'), JSON.stringify(old));

  const home = freshHome(join(work, 'run4'));
  const dialogs = scriptedDialogs(home.root);
  dialogs.answer([
    { kind: 'confirm', answer: true },
    { kind: 'save', answer: folder },
    { kind: 'confirm', answer: true },
  ]);
  const target = join(folder, 'Legacy.tspl');
  await withApp(
    { home, args: [join(folder, 'project.json')], extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } },
    async ({ session }) => {
      await editorReady(session);
      await until(
        'the conversion question',
        async () => dialogs.asked().some((q) => q.kind === 'confirm'),
        30_000,
      );
      assert.match(dialogs.asked()[0].message, /^"Legacy" was made with an earlier version of Tessaplan\./);
      await until('the converted project', async () => !(await isClean(session)), 30_000);
      await chord(session, CONTROL, 's');
      await until('the saved project', async () => existsSync(target) && (await isClean(session)), 30_000);
    },
  );
  const questions = dialogs.asked().map((q) => q.kind);
  assert.deepEqual(questions, ['confirm', 'save', 'confirm']);
  assert.equal(
    dialogs.asked()[2].message,
    `A project with the same name already exists. Overwrite it?\n${target}`,
  );
  assert.ok(existsSync(legacyPicture), "the old project's picture stays, as the conversion promised");
  assert.ok(existsSync(join(folder, 'Auto Saves', 'project（旧形式）.json')), 'project.json was moved aside');
  const saved = manifestOf(target);
  assert.match(saved.layerFiles['p1/a'], HEX16_PICTURE);
  assert.ok(existsSync(join(folder, saved.layerFiles['p1/a'])));
});
