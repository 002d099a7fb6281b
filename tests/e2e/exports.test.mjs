// Exports in the real program: cuts drawn on the sheet go out as PNG files (all cuts into a
// folder) and as a PDF through the menus and the scripted dialogs, each as a job with its log;
// poppler's tools judge the PDFs (embedded subset fonts, rendered glyphs, extractable texts,
// links) and the PNGs are read back. A PDF aimed at a missing folder fails with the hint.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { freshHome, scriptedDialogs, until, withApp } from './lib/app.mjs';
import {
  ROW1_PICTURE,
  ROW3_PICTURE,
  cutsOn,
  editorReady,
  pointerPath,
  stagePoint,
  stroke,
} from './lib/editor.mjs';
import { closeJob, finishedJob, jobView, menu } from './lib/jobs.mjs';
import { darkPixels, pdfFonts, pdfLinks, pdfRenderErrors, pdfText } from './lib/pdfTools.mjs';
import { inkCount, readPng } from './lib/png.mjs';

const work = mkdtempSync(join(tmpdir(), 'tessaplan-exports-'));
after(() => {
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

// Row 1's action cell, as a fraction of the A4 page (16:9 sheet).
const ROW1_ACTION = { x: 398 / 595.28, y: 173 / 841.89 };

/** Types `text` into row 1's action cell through the cell editor. */
async function typeAction(session, text) {
  const c = await stagePoint(session, ROW1_ACTION);
  await pointerPath(session, [c]);
  await until(
    'the cell editor',
    async () => session.execute(`return !!document.querySelector('.lt-stagecol textarea')`),
    10_000,
  );
  await session.execute(
    `const area = document.querySelector('.lt-stagecol textarea');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, arguments[0]);
     area.dispatchEvent(new Event('input', { bubbles: true }));
     area.blur();`,
    text,
  );
  await until(
    'the cell editor closed',
    async () => session.execute(`return !document.querySelector('.lt-stagecol textarea')`),
    10_000,
  );
}

test('cuts go out as PNG files and PDFs through the menus; a PDF into a missing folder fails with the hint', async () => {
  const home = freshHome(join(work, 'run'));
  const dialogs = scriptedDialogs(home.root);
  // The program reads the script as one list and takes its answers in turn.
  const script = [];
  const answerNext = (answer) => {
    script.push(answer);
    dialogs.answer(script);
  };
  const out = join(work, 'out');
  mkdirSync(out);
  await withApp(
    { home, extraEnv: { ...dialogs.env, LANG: 'en_US.UTF-8' } },
    async ({ session, screenshot }) => {
      await editorReady(session);
      await stroke(session, ROW1_PICTURE);
      await stroke(session, ROW3_PICTURE);
      await typeAction(session, 'カメラが左へパン\nhttps://a.jp/絵');
      await cutsOn(session, [0, 2], 'the cuts of rows 1 and 3');

      // PNG, all cuts: one file per cut in cut order, at the picture's natural size, with the ink.
      answerNext({ kind: 'folder', answer: join(out, 'pngs') });
      await menu(session, 'Export', 'PNG', 'All Cuts…');
      const png = await finishedJob(session);
      await screenshot('exports-png-all-done');
      assert.equal(png.status, 'done', JSON.stringify(png));
      assert.deepEqual(readdirSync(join(out, 'pngs')).sort(), ['CUT001.png', 'CUT002.png']);
      for (const name of ['CUT001.png', 'CUT002.png']) {
        const picture = readPng(join(out, 'pngs', name));
        assert.deepEqual([picture.width, picture.height], [2014, 1133], name);
        assert.ok(inkCount(picture) > 2000, `${name} holds the stroke`);
      }
      assert.match(png.log, /Log: .*export_\d{8}_\d{6}_png-all\.log$/);
      const logFile = png.log.replace(/^Log: /, '');
      const logText = readFileSync(logFile, 'utf8');
      assert.match(logText, /Started PNG export \(all cuts\)\r\n/);
      assert.match(logText, /Exported 2 images\r\n/);
      await closeJob(session);

      // PDF with Japanese texts and a link.
      const jpPdf = join(out, 'board-ja.pdf');
      answerNext({ kind: 'save', answer: jpPdf });
      await menu(session, 'Export', 'PDF…');
      const pdf = await finishedJob(session);
      await screenshot('exports-pdf-done');
      assert.equal(pdf.status, 'done', JSON.stringify(pdf));
      const [font] = pdfFonts(jpPdf);
      assert.deepEqual([font.emb, font.sub, font.uni], ['yes', 'yes', 'yes']);
      assert.match(font.name, /^[A-Z]{6}\+NotoSansJP-Regular$/);
      assert.equal(pdfRenderErrors(jpPdf), '');
      const jpText = pdfText(jpPdf).replace(/\s+/g, '');
      assert.ok(jpText.includes('カメラが左へパン'), jpText);
      assert.ok(jpText.includes('001') && jpText.includes('002'), jpText);
      assert.ok(darkPixels(jpPdf, 1, { x: 350, y: 104, w: 96, h: 12 }) > 100, 'the action text is drawn');
      assert.ok(
        darkPixels(jpPdf, 1, { x: 150, y: 150, w: 150, h: 50 }, { threshold: 200 }) > 100,
        'the stroke is on the page',
      );
      assert.deepEqual([...new Set(pdfLinks(jpPdf))], ['https://a.jp/%E7%B5%B5']);
      await closeJob(session);

      // Korean text switches the PDF to the system's Korean font.
      await typeAction(session, '카메라 이동\nhttp://k.t/a');
      const koPdf = join(out, 'board-ko.pdf');
      answerNext({ kind: 'save', answer: koPdf });
      await menu(session, 'Export', 'PDF…');
      assert.equal((await finishedJob(session)).status, 'done');
      const [koFont] = pdfFonts(koPdf);
      assert.deepEqual([koFont.emb, koFont.sub], ['yes', 'yes']);
      assert.match(koFont.name, /^[A-Z]{6}\+NanumGothic$/);
      assert.equal(pdfRenderErrors(koPdf), '');
      assert.ok(pdfText(koPdf).replace(/\s+/g, '').includes('카메라이동'));
      assert.ok(darkPixels(koPdf, 1, { x: 350, y: 104, w: 96, h: 12 }) > 100, 'the Korean text is drawn');
      assert.deepEqual([...new Set(pdfLinks(koPdf))], ['http://k.t/a']);
      await closeJob(session);

      // A PDF into a folder that does not exist: the job fails, shows the hint and writes its log.
      answerNext({ kind: 'save', answer: join(out, 'gone', 'board.pdf') });
      await menu(session, 'Export', 'PDF…');
      const failed = await finishedJob(session);
      await screenshot('exports-pdf-failed');
      assert.equal(failed.status, 'failed');
      assert.match(failed.error, /^Write failed: No such file or directory$/);
      assert.match(failed.hint, /^Possible cause: The destination folder wasn't found/);
      const failedLog = readFileSync(failed.log.replace(/^Log: /, ''), 'utf8');
      assert.match(failedLog, /Failed: Write failed: No such file or directory\r\n/);
      assert.match(failedLog, /Possible cause: The destination folder wasn't found/);
      assert.ok(!existsSync(join(out, 'gone')), 'no folder was made');
      await closeJob(session);

      // Closing the chooser abandons the export: no job view, no new log.
      const logs = readdirSync(join(home.env.XDG_STATE_HOME, 'com.mirel.tessaplan', 'logs')).filter((n) =>
        n.startsWith('export_'),
      );
      answerNext({ kind: 'save', answer: null });
      await menu(session, 'Export', 'PDF…');
      await until(
        'the chooser answered and the job view gone',
        async () => dialogs.asked().length === script.length && (await jobView(session)) === null,
        10_000,
      );
      const logsAfter = readdirSync(join(home.env.XDG_STATE_HOME, 'com.mirel.tessaplan', 'logs')).filter(
        (n) => n.startsWith('export_'),
      );
      assert.deepEqual(logsAfter, logs);
      assert.equal(logs.length, 4, 'one log per finished job, none replaced');
    },
  );
});
