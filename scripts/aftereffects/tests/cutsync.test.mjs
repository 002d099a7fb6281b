// The cut-sync script in a fake After Effects: parsed as ES3, its pure functions, and whole
// runs that build and then update the compositions. Every run test runs twice, once in an
// engine without the ES5 built-ins, as After Effects' own engine is.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { after, describe, test } from 'node:test';

import { afterEffects, cutSyncPath, loadTspl, scriptDir, tempDir, writeHandOff } from './harness.mjs';

const require = createRequire(path.join(scriptDir, '../../ui/package.json'));
const acorn = require('acorn');

const folders = [];
after(() => folders.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));
function folder() {
  const dir = tempDir();
  folders.push(dir);
  return dir;
}

const id = (n) => `0b7e3f52-6d1c-4c3a-9f00-00000000000${n}`;

/** A cut list of cuts with the given frame lengths, laid back to back as the program writes them. */
function cutList({ name = 'Ep01', fps = 30, lengths = [24, 48, 36], ids, audio = true } = {}) {
  let at = 0;
  const cuts = lengths.map((frames, i) => {
    const cut = {
      id: ids ? ids[i] : id(i + 1),
      cutNo: i + 1,
      name: `CUT_${String(i + 1).padStart(2, '0')}`,
      order: i,
      inFrame: at,
      outFrame: at + frames,
      durationFrames: frames,
      timing: 'start-end',
      sourceMarkerId: null,
      scene: '',
      action: '',
      dialogue: '',
      notes: '',
      status: 'TODO',
      picture: `Pictures/CUT_${String(i + 1).padStart(2, '0')}.png`,
    };
    at += frames;
    return cut;
  });
  return {
    schema: 'tessaplan.cutlist',
    version: 1,
    exportedAt: '2026-01-01T00:00:00.000Z',
    project: { name, fps, width: 1920, height: 1080 },
    audio: audio ? { fileName: 'song.wav', durationSec: 4, file: 'Audio/song.wav', levelDb: -6 } : null,
    markers: [],
    cuts,
  };
}

function readResult(file) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

test('the script parses as ES3: no let, const, arrow functions, getters, trailing commas or reserved property names', () => {
  const text = fs.readFileSync(cutSyncPath, 'utf8');
  assert.equal(text.charCodeAt(0), 0xfeff, 'stored with a byte-order mark');
  assert.ok(!text.includes('\r'), 'stored with LF line ends');
  acorn.parse(text.slice(1), { ecmaVersion: 3, allowReserved: 'never', sourceType: 'script' });
  assert.throws(() => acorn.parse('var o = {a: 1,};', { ecmaVersion: 3 }), 'the parse is strict about ES3');
});

for (const es5 of [true, false]) {
  const engine = es5 ? 'with ES5 built-ins' : 'without ES5 built-ins';

  describe(`pure functions (${engine})`, () => {
    const { context } = loadTspl({ es5 });
    const T = context.TSPL;

    test('loading with TSPL_TEST defines everything and runs nothing', () => {
      assert.equal(typeof context.TSPL_main, 'function');
      assert.equal(typeof context.TSPL_detectLang, 'function');
    });

    test('names and marks', () => {
      assert.deepEqual([5, 99, 100, 1234].map(T.pad), ['05', '99', '100', '1234']);
      assert.equal(T.cutName(7), 'CUT_07');
      assert.equal(T.idFromComment('notes\ntspl:id=ab-12_x'), 'ab-12');
      assert.equal(T.idFromComment(''), null);
      assert.equal(T.idFromComment(undefined), null);
      assert.equal(T.idComment('x'), 'tspl:id=x');
      assert.equal(T.isAutoName('CUT_012'), true);
      assert.equal(T.isAutoName('CUT_12 hero'), false);
    });

    test('timing clamps the buffers to the master', () => {
      const frames = (t) =>
        Object.fromEntries(Object.entries(t).map(([k, v]) => [k, Math.round(v * 30 * 1000) / 1000]));
      // 10 to 70 at 30 fps, 30-frame buffer, master of 100 frames: the lead-in is cut to 10
      // frames by the start, the run-out keeps its 30, the composition is 100 frames long.
      assert.deepEqual(frames(T.timing({ inFrame: 10, outFrame: 70 }, 30, 30, 100 / 30)), {
        tStart: 10,
        tEnd: 70,
        actionDur: 60,
        headBuf: 10,
        tailBuf: 30,
        dur: 100,
        base: 0,
      });
      const last = frames(T.timing({ inFrame: 40, outFrame: 100 }, 30, 30, 100 / 30));
      assert.equal(last.tailBuf, 0);
      const first = frames(T.timing({ inFrame: 0, outFrame: 20 }, 30, 30, 100 / 30));
      assert.deepEqual([first.headBuf, first.base], [0, 0]);
      assert.equal(frames(T.timing({ inFrame: 5, outFrame: 5 }, 30, 0, 5 / 30)).dur, 1);
    });

    test('planSync sorts cuts into add, update and remove', () => {
      const plan = T.planSync([{ id: 'A' }, { id: 'B' }], ['B', 'C']);
      assert.deepEqual(JSON.parse(T.toJSON(plan)), {
        add: [{ id: 'A' }],
        update: [{ id: 'B' }],
        remove: ['C'],
      });
    });

    test('resolveRel keeps a cut list inside its own folder', () => {
      for (const bad of [
        'C:/x.png',
        '\\\\server\\x.png',
        '/etc/x',
        'a//b.png',
        'Pictures/',
        '../x.png',
        'a/../../x',
        '',
        null,
      ])
        assert.equal(T.resolveRel('D:\\work\\', bad), null, String(bad));
      assert.equal(T.resolveRel('D:\\work\\', 'Pictures\\x.png'), 'D:\\work/Pictures/x.png');
    });

    test('isMasterFor accepts any comment line that is the mark, and only that', () => {
      assert.equal(T.isMasterFor('first notes\ntspl:master=Foo', 'Foo'), true);
      assert.equal(T.isMasterFor('first notes\r\ntspl:master=Foo', 'Foo Bar'), false);
      assert.equal(T.isMasterFor('tspl:master=Foo Bar\ntspl:master=Foo', 'Foo'), true);
      assert.equal(T.isMasterFor('', 'Foo'), false);
      const comps = [
        { name: 'a', comment: '', active: false },
        { name: 'b', comment: '', active: true },
        { name: 'c', comment: 'tspl:master=P', active: false },
      ];
      assert.equal(T.defaultMasterIndex(comps, 'P'), 2);
      assert.equal(T.defaultMasterIndex(comps, 'Q'), 1);
      assert.equal(T.defaultMasterIndex([], 'Q'), -1);
    });

    test('toJSON writes compact JSON with control characters escaped', () => {
      assert.equal(
        T.toJSON({ a: 'x"\\\n\r\t\f', b: [1, null, undefined, Infinity], c: true, f() {} }),
        '{"a":"x\\"\\\\\\n\\r\\t\\u000c","b":[1,null,null,null],"c":true}',
      );
    });

    test('the fallback JSON reader reads JSON and names the fault of bad text', () => {
      const value = T.parseJSONFallback(
        '\uFEFF {"a": [1, -2.5e1, "\\u00e9\\n\\/"], "a": {}, "t": true, "n": null} ',
      );
      assert.deepEqual(JSON.parse(T.toJSON(value)), { a: {}, t: true, n: null });
      assert.deepEqual(JSON.parse(T.toJSON(T.parseJSONFallback('[1, -2.5e1, "\\u00e9\\n\\/"]'))), [
        1,
        -25,
        'é\n/',
      ]);
      const faults = [
        ['"abc', 'at 4: unterminated string'],
        ['[1, x]', 'at 4: bad number'],
        ['{1: 2}', 'at 1: expected key'],
        ['{"a" 2}', 'at 5: expected :'],
        ['{"a": 2 "b"}', 'at 8: expected , or }'],
        ['[1 2]', 'at 3: expected , or ]'],
        ['{} x', 'at 3: trailing characters'],
      ];
      for (const [text, message] of faults)
        assert.throws(
          () => T.parseJSONFallback(text),
          { message: `JSON parse error at ${message.slice(3)}` },
          text,
        );
    });

    test('parseJSON uses the engine reader when there is one, else the fallback', () => {
      assert.deepEqual(JSON.parse(T.toJSON(T.parseJSON('{"x":[true]}'))), { x: [true] });
    });

    test('fitScale fits the whole picture', () => {
      assert.equal(T.fitScale(960, 540, 1920, 1080), 200);
      assert.equal(T.fitScale(1920, 1080, 1920, 817), (817 / 1080) * 100);
      assert.equal(T.fitScale(0, 540, 1920, 1080), 100);
    });
  });

  describe(`language (${engine})`, () => {
    function detect({ lang, file, iso, data = null }) {
      const userData = folder();
      if (file !== undefined) {
        fs.mkdirSync(path.join(userData, 'com.mirel.tessaplan'));
        fs.writeFileSync(path.join(userData, 'com.mirel.tessaplan/ui-language.txt'), file);
      }
      const globals = lang === undefined ? {} : { TSPL_LANG: lang };
      return loadTspl({ es5, userData, isoLanguage: iso, globals }).context.TSPL_detectLang(data);
    }
    test('the launcher, then the application file, then the cut list, then After Effects', () => {
      assert.equal(detect({ lang: 'ko', file: 'ja' }), 'ko');
      assert.equal(detect({ lang: 'de', file: 'ja' }), 'en');
      assert.equal(detect({ file: 'ko\r\n' }), 'ko');
      assert.equal(detect({ file: '', data: { lang: 'ja' } }), 'ja');
      assert.equal(detect({ iso: 'ja_JP' }), 'ja');
      assert.equal(detect({ iso: 'ko_KR' }), 'ko');
      assert.equal(detect({ iso: 'fr_FR' }), 'en');
    });
  });

  describe(`a run (${engine})`, () => {
    /** Runs the script once in `ae` with the list at `file`, automatic unless `dialog` is given. */
    function sync(ae, file, auto) {
      ae.context.TSPL_CUTLIST = file;
      if (auto) ae.context.TSPL_AUTO = auto;
      ae.runCutSync();
      return auto?.resultFile ? readResult(auto.resultFile) : null;
    }

    function setUp(list = cutList(), options = {}) {
      const dir = folder();
      const file = writeHandOff(dir, list, options);
      const ae = afterEffects({ es5, ui: options.ui, isoLanguage: options.isoLanguage });
      return { dir, file, ae, project: ae.app.project, resultFile: path.join(dir, 'result.json') };
    }

    const comp = (project, name) => project.comps().find((c) => c.name === name);
    const layerNames = (c) => c.layers._list.map((l) => l.name);

    test('a first run builds the master, one CUT composition per cut, the pictures, the storyboard and the sound', () => {
      const { file, ae, project, resultFile } = setUp();
      const result = sync(ae, file, { master: null, resultFile });

      assert.deepEqual(
        { ...result, cuts: undefined },
        {
          ok: true,
          master: 'Ep01',
          masterCreated: true,
          masterFps: 30,
          masterSize: [1920, 1080],
          masterDuration: 108 / 30,
          added: 3,
          updated: 0,
          removed: 0,
          pictures: 3,
          missingPictures: [],
          audio: true,
          boardTrack: true,
          cuts: undefined,
        },
      );
      assert.deepEqual(
        result.cuts.map((c) => [c.name, c.inPoint * 30, c.outPoint * 30]),
        [
          ['CUT_01', 0, 24],
          ['CUT_02', 24, 72],
          ['CUT_03', 72, 108],
        ],
      );

      const master = comp(project, 'Ep01');
      assert.equal(master.comment, 'tspl:master=Ep01');
      assert.deepEqual(layerNames(master), ['Storyboard', 'CUT_01', 'CUT_02', 'CUT_03', 'song.wav']);
      const [track, first, second] = master.layers._list;
      assert.equal(track.guideLayer, true);
      assert.equal(track.comment, 'tspl:boardtrack');
      assert.equal(first.comment, `tspl:id=${id(1)}`);
      assert.equal(first.audioEnabled, false);
      assert.deepEqual(
        second
          .property('Marker')
          .comments()
          .map(([c, t]) => [c, Math.round(t * 30)]),
        [
          ['IN', 24],
          ['OUT', 72],
        ],
      );
      assert.deepEqual(
        master.layers[5].property('ADBE Audio Group').property('ADBE Audio Levels').value,
        [-6, -6],
      );

      // CUT_02: 48 frames, a lead-in cut to the 24 frames before it, a full 30-frame run-out.
      const cut2 = comp(project, 'CUT_02');
      const inFrames = (marks) => marks.map(([c, t]) => [c, Math.round(t * 30)]);
      assert.equal(Math.round(cut2.duration * 30), 102);
      assert.equal(Math.round(second.startTime * 30), 0);
      assert.deepEqual(inFrames(cut2.markerProperty.comments()), [
        ['IN', 24],
        ['OUT', 72],
      ]);
      assert.equal(Math.round(comp(project, 'CUT_03').duration * 30), 66, 'no run-out past the master');
      assert.deepEqual(layerNames(cut2), ['Storyboard', 'BG']);
      const [board, bg] = cut2.layers._list;
      assert.equal(board.guideLayer && board.locked && bg.locked, true);
      assert.deepEqual(board.property('ADBE Transform Group').property('ADBE Scale').value, [120, 120]);
      const rect = bg
        .property('ADBE Root Vectors Group')
        .property('BG')
        .property('ADBE Vectors Group')
        .property('Rect');
      assert.equal(
        rect.property('ADBE Vector Rect Size').expression,
        'w=thisComp.width;\nh=thisComp.height;\n[w,h];',
      );

      const storyboard = comp(project, 'Ep01 Storyboard');
      assert.equal(storyboard.comment, 'tspl:boardcomp');
      assert.equal(storyboard.parentFolder.name, 'Tessaplan');
      assert.deepEqual(layerNames(storyboard).sort(), ['CUT_01', 'CUT_02', 'CUT_03']);

      assert.equal(ae.undo.depth, 0);
      assert.deepEqual(ae.undo.groups, ['Tessaplan Cut Sync']);
      assert.deepEqual(
        ae.log.filter((change) => !change.inUndo),
        [],
        'every change inside the undo group',
      );
      assert.equal(project.viewer, master);
      assert.deepEqual(ae.alerts, [], 'the automatic mode shows no message');
      assert.equal(ae.context.TSPL_CUTLIST, undefined);
      assert.equal(ae.context.TSPL_AUTO, undefined);
    });

    test('the cut list the program writes (its golden file) is read whole', () => {
      const golden = JSON.parse(
        fs.readFileSync(
          path.join(scriptDir, '../../tests/fixtures/aftereffects/cutlist.golden.json'),
          'utf8',
        ),
      );
      const { file, ae, project, resultFile } = setUp(golden);
      const result = sync(ae, file, { master: null, resultFile });
      assert.deepEqual(
        [result.master, result.masterSize, result.added, result.pictures, result.audio],
        ['Ep01: "Run"', [1920, 817], 4, 4, true],
      );
      assert.deepEqual(
        result.cuts.map((c) => Math.round(c.outPoint * 30)),
        [24, 69, 129, 130],
      );
      const sound = comp(project, 'Ep01: "Run"').layers._list.at(-1);
      assert.deepEqual(sound.property('ADBE Audio Group').property('ADBE Audio Levels').value, [-6, -6]);
    });

    test('the import dialog offers a new master first and reports the run in the language of the list', () => {
      let shown = null;
      const ui = {
        dialog(window) {
          shown = window;
          return 1;
        },
      };
      const list = { ...cutList(), lang: 'en' };
      const { file, ae, project } = setUp(list, { ui });
      project.items.addComp('Edit', 1920, 1080, 1, 10, 30);
      sync(ae, file);
      const texts = shown.all().map((c) => c.text);
      assert.equal(shown.title, 'Tessaplan → After Effects');
      assert.ok(texts.includes('Ep01\u30003 cuts\u300030 fps\u30001920×1080'));
      const dropdown = shown.all().find((c) => c.type === 'dropdownlist');
      assert.deepEqual(
        dropdown.items.map((i) => i.text),
        ['New comp (Ep01)', 'Edit（1920×1080, 30 fps）'],
      );
      assert.equal(dropdown.selection.index, 0);
      assert.ok(texts.includes('Place audio in the master comp (song.wav)'));
      assert.deepEqual(ae.alerts, [
        'Synced to "Ep01": 3 added / 0 updated / 0 moved to _removed / 3 pictures / audio',
      ]);
    });

    test('a second run after renaming, removing and restoring cuts updates what the first built', () => {
      const dir = folder();
      const ae = afterEffects({ es5 });
      const project = ae.app.project;
      const resultFile = path.join(dir, 'result.json');
      const first = writeHandOff(dir, cutList());
      sync(ae, first, { master: null, resultFile });

      // The artist works inside CUT_01 and gives CUT_02 a name of their own.
      const cut1 = comp(project, 'CUT_01');
      cut1.layers.add(project.items.addComp('animation', 1920, 1080, 1, 1, 30));
      comp(project, 'CUT_02').name = 'Hero shot';
      // ... and hides the storyboard track in the master.
      comp(project, 'Ep01').layers[1].enabled = false;

      // Cut 3 leaves the storyboard.
      const shorter = cutList({ lengths: [24, 48] });
      let result = sync(ae, writeHandOff(dir, shorter), { master: 'Ep01', resultFile });
      assert.deepEqual([result.added, result.updated, result.removed], [0, 2, 1]);
      const parked = project.byComment(`tspl:id=${id(3)}`)[0];
      assert.equal(parked.parentFolder.name, '_removed');
      const master = comp(project, 'Ep01');
      assert.equal(master.layers._list.find((l) => l.source === parked).enabled, false);
      assert.equal(master.comment, 'tspl:master=Ep01', 'the mark is not added again');
      assert.deepEqual(
        [master.layers[1].name, master.layers[1].enabled],
        ['Storyboard', false],
        'a hidden track stays hidden',
      );
      assert.deepEqual(layerNames(cut1), ['animation', 'Storyboard', 'BG']);
      assert.deepEqual(
        result.cuts.map((c) => c.name),
        ['CUT_01', 'Hero shot'],
      );
      assert.equal(Math.round(master.duration * 30), 108, 'a shorter list never shortens the master');

      // Cut 3 comes back, now before cut 2.
      const restored = cutList({ lengths: [24, 36, 48], ids: [id(1), id(3), id(2)] });
      result = sync(ae, writeHandOff(dir, restored), { master: 'Ep01', resultFile });
      assert.deepEqual([result.added, result.updated, result.removed], [0, 3, 0]);
      assert.equal(parked.parentFolder, project.rootFolder);
      assert.equal(parked.name, 'CUT_02', 'an automatic name follows the cut number');
      assert.deepEqual(layerNames(master).slice(0, 4), ['Storyboard', 'CUT_01', 'CUT_02', 'Hero shot']);
      assert.equal(master.layers[3].enabled, true);
      assert.equal(
        project.comps().filter((c) => c.comment.startsWith('tspl:id=')).length,
        3,
        'nothing rebuilt',
      );
      assert.equal(
        project.all.filter((i) => i.comment === `tspl:img=${id(1)}`).length,
        1,
        'pictures replaced in place',
      );
    });

    test('a list longer than the chosen master lengthens it and says so', () => {
      const { file, ae, project } = setUp(cutList(), {
        isoLanguage: 'ja_JP',
        ui: { dialog: (w) => ((w.all().find((c) => c.type === 'dropdownlist').selection = 1), 1) },
      });
      project.items.addComp('Edit', 1920, 1080, 1, 2, 30).comment = 'my notes';
      sync(ae, file);
      const master = comp(project, 'Edit');
      assert.equal(master.comment, 'my notes\ntspl:master=Ep01');
      assert.equal(Math.round(master.duration * 30), 108);
      assert.match(
        ae.alerts[0],
        /^「Edit」に同期しました: 追加 3 \/ 更新 0 \/ 退避 0 \/ 絵 3 \/ 音源（コンポ長を延長）$/,
      );
    });

    test('a master at another frame rate stops the run before anything changes', () => {
      const { file, ae, project, resultFile } = setUp();
      project.items.addComp('Edit', 1920, 1080, 1, 10, 29.97);
      ae.log.length = 0;
      const result = sync(ae, file, { master: 'Edit', resultFile });
      assert.deepEqual(result, {
        ok: false,
        error:
          'フレームレートが一致しません（コンポ 29.97fps / Tessaplan 30fps）。同期を中止しました。 / ' +
          'Frame rate mismatch: comp 29.97 fps / Tessaplan 30 fps. Sync stopped.',
      });
      assert.deepEqual(ae.log, []);
      assert.deepEqual(ae.undo.groups, []);

      const matching = setUp(cutList({ fps: 29.97 }));
      matching.project.items.addComp('Edit', 1920, 1080, 1, 10, 29.97);
      assert.equal(
        sync(matching.ae, matching.file, { master: 'Edit', resultFile: matching.resultFile }).ok,
        true,
      );
    });

    test('the storyboard composition is never offered as the master', () => {
      const { file, ae, resultFile } = setUp();
      sync(ae, file, { master: null, resultFile });
      ae.app.project.activeItem = comp(ae.app.project, 'Ep01 Storyboard');
      const result = sync(ae, file, { master: 'Ep01 Storyboard', resultFile });
      assert.equal(result.ok, false);
      assert.match(result.error, /Comp not found: Ep01 Storyboard$/);
    });

    test('missing pictures are listed, a missing sound is skipped without a word', () => {
      const list = cutList();
      const { dir, file, ae, project, resultFile } = setUp(list, {
        withoutPictures: ['Pictures/CUT_02.png'],
      });
      fs.rmSync(path.join(dir, 'Audio/song.wav'));
      const result = sync(ae, file, { master: null, resultFile });
      assert.deepEqual(
        [result.pictures, result.missingPictures, result.audio],
        [2, ['Pictures/CUT_02.png'], false],
      );
      assert.deepEqual(layerNames(comp(project, 'CUT_02')), ['BG']);
    });

    test('an error half way is reported and the undo group is still closed', () => {
      const { file, ae, project, resultFile } = setUp();
      sync(ae, file, { master: null, resultFile });
      comp(project, 'Ep01').layers._list.find((l) => l.name === 'CUT_02').locked = true;
      const result = sync(ae, file, { master: 'Ep01', resultFile });
      assert.equal(result.ok, false);
      assert.match(
        result.error,
        /^予期しないエラーが発生しました: .*is locked.* \/ An unexpected error occurred: /,
      );
      assert.equal(ae.undo.depth, 0);
    });

    test('cancelling the file dialog or the import dialog changes nothing', () => {
      const { file, ae, resultFile } = setUp(cutList(), { ui: { openDialog: () => null, dialog: () => 2 } });
      ae.context.TSPL_AUTO = { master: null, resultFile };
      ae.runCutSync();
      sync(ae, file);
      assert.deepEqual(ae.log, []);
      assert.equal(fs.existsSync(resultFile), false);
      assert.deepEqual(ae.alerts, []);
    });

    test('files that are no cut list are refused with their own message', () => {
      const dir = folder();
      fs.writeFileSync(path.join(dir, 'bad.json'), '{"schema": ');
      fs.writeFileSync(path.join(dir, 'other.json'), '{"schema": "other"}');
      const cases = [
        [path.join(dir, 'nope.json'), `Cutlist not found: ${path.join(dir, 'nope.json')}`],
        [path.join(dir, 'bad.json'), 'Invalid JSON file.'],
        [path.join(dir, 'other.json'), 'This is not a Tessaplan cutlist.'],
      ];
      for (const [file, message] of cases) {
        const ae = afterEffects({ es5, globals: { TSPL_LANG: 'en' } });
        sync(ae, file);
        assert.deepEqual(ae.alerts, [message]);
        assert.deepEqual(ae.log, []);
      }
      const closed = afterEffects({ es5, globals: { TSPL_LANG: 'ko' } });
      closed.app.project = null;
      closed.runCutSync();
      assert.deepEqual(closed.alerts, ['프로젝트를 열어 주세요.']);
    });
  });
}
