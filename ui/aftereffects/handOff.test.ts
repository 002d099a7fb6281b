import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { setLanguage } from '../i18n/language';
import type { JobContext } from '../jobs/jobRunner';
import { createProject, type Cut, type Project } from '../model/records';
import { base64ToBytes, bytesToBase64 } from '../host/bytes';
import { installFakeBridge, type FakeBridge, type RecordedCall } from '../testing/fakeBridge';
import { exportForAe, sendToAe, writeAeFiles } from './handOff';

await setLanguage('en', false);

const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
const sound = new Uint8Array([1, 2, 3]);

/** A canvas as far as the hand-off uses one: it encodes to PNG and can be released. */
function pictureOf(cut: Cut, encodes = true): HTMLCanvasElement {
  return {
    id: cut.id,
    width: 1920,
    height: 1080,
    toDataURL: () => (encodes ? `data:image/png;base64,${bytesToBase64(png)}` : 'data:,'),
  } as unknown as HTMLCanvasElement;
}

const rendered: HTMLCanvasElement[] = [];
const render = async (_store: null, _project: Project, cut: Cut) => {
  const canvas = pictureOf(cut);
  rendered.push(canvas);
  return canvas;
};

function recordingJob() {
  const lines: string[] = [];
  const phases: [string, number | null | undefined][] = [];
  const outputs: string[] = [];
  const job: JobContext = {
    signal: new AbortController().signal,
    check: () => undefined,
    progress: (phase, ratio) => phases.push([phase, ratio]),
    log: (text) => lines.push(text),
    preview: () => undefined,
    output: (path) => outputs.push(path),
  };
  return { job, lines, phases, outputs };
}

function project(cuts: number, fileName = 'theme.wav'): Project {
  return {
    ...createProject('Ep01', 30, '16:9'),
    cuts: Array.from({ length: cuts }, (_, i) => ({
      id: `c${i + 1}`,
      pageId: 'p',
      row: 0,
      status: 'TODO' as const,
      origin: 'manual' as const,
      start: 0,
      end: 23,
    })),
    audioTracks: [{ id: 'a1', fileName, durationSec: 2 }],
  };
}

let bridge: FakeBridge;
let answers: Record<string, (call: RecordedCall) => unknown>;
const calls = (command: string) =>
  bridge.calls.filter((c) => c.command === command).map((c) => c.args as Record<string, unknown>);

beforeEach(() => {
  rendered.length = 0;
  answers = {};
  bridge = installFakeBridge((call) => (answers[call.command] ? answers[call.command](call) : null));
});
afterEach(() => bridge.remove());

describe('writeAeFiles', () => {
  it('should write pictures, sound, cut list and both scripts in one call, then clear out what an earlier hand-off left', async () => {
    const { job, lines } = recordingJob();
    const outcome = await writeAeFiles(
      project(2),
      null,
      () => sound,
      '/home/u/Ep01/AfterEffects/',
      job,
      render,
    );

    const [{ dir, files }] = calls('write_files_to_dir') as [
      { dir: string; files: { relPath: string; base64: string }[] },
    ];
    expect(dir).toBe('/home/u/Ep01/AfterEffects/');
    expect(files.map((f) => f.relPath)).toEqual([
      'Pictures/CUT_01.png',
      'Pictures/CUT_02.png',
      'Audio/theme.wav',
      'Ep01.cutlist.json',
      'Tessaplan_CutSync.jsx',
      'Tessaplan_Run.jsx',
    ]);
    expect(base64ToBytes(files[0].base64)).toEqual(png);
    expect(base64ToBytes(files[2].base64)).toEqual(sound);
    const cutlist = JSON.parse(new TextDecoder().decode(base64ToBytes(files[3].base64)));
    expect(cutlist.audio.file).toBe('Audio/theme.wav');
    expect(new TextDecoder().decode(base64ToBytes(files[5].base64))).toContain(
      'var TSPL_CUTLIST = "/home/u/Ep01/AfterEffects/Ep01.cutlist.json";',
    );
    expect(calls('prune_dir')).toEqual([
      { dir: '/home/u/Ep01/AfterEffects/', sub: 'Pictures', keep: ['CUT_01.png', 'CUT_02.png'] },
      { dir: '/home/u/Ep01/AfterEffects/', sub: 'Audio', keep: ['theme.wav'] },
    ]);
    expect(rendered.every((c) => c.width === 0 && c.height === 0)).toBe(true);
    expect(lines).toEqual([
      '2 cuts / 30 fps / 1920×1080',
      'Audio: theme.wav',
      'Wrote 2 pictures, audio, and scripts',
    ]);
    expect(outcome).toEqual({
      dir: '/home/u/Ep01/AfterEffects/',
      cutlistPath: '/home/u/Ep01/AfterEffects/Ep01.cutlist.json',
      runScriptPath: '/home/u/Ep01/AfterEffects/Tessaplan_Run.jsx',
      pictures: 2,
      audio: 'Audio/theme.wav',
    });
  });

  it('should leave out a sound that is not loaded or not a sound file, and empty the Audio folder', async () => {
    for (const [fileName, bytes] of [
      ['theme.xyz', sound],
      ['theme.wav', null],
    ] as const) {
      bridge.calls.length = 0;
      const { job, lines } = recordingJob();
      const outcome = await writeAeFiles(
        project(1, fileName),
        null,
        () => bytes,
        'D:\\P\\AfterEffects',
        job,
        render,
      );
      const [{ files }] = calls('write_files_to_dir') as [{ files: { relPath: string; base64: string }[] }];
      expect(files.some((f) => f.relPath.startsWith('Audio/'))).toBe(false);
      const cutlist = JSON.parse(new TextDecoder().decode(base64ToBytes(files[1].base64)));
      expect(cutlist.audio).toEqual({ fileName, durationSec: 2 });
      expect(calls('prune_dir')[1]).toEqual({ dir: 'D:\\P\\AfterEffects', sub: 'Audio', keep: [] });
      expect(lines).toContain(`Audio ${fileName} isn't loaded, so it was left out`);
      expect(outcome.runScriptPath).toBe('D:\\P\\AfterEffects\\Tessaplan_Run.jsx');
    }
  });

  it("should fail with the encoder's message when a picture gives no PNG, before writing anything", async () => {
    const broken = async (_store: null, _project: Project, cut: Cut) => pictureOf(cut, false);
    await expect(
      writeAeFiles(project(2), null, () => null, '/p', recordingJob().job, broken),
    ).rejects.toThrow('toBlob failed');
    expect(calls('write_files_to_dir')).toEqual([]);
  });
});

describe('exportForAe and sendToAe', () => {
  it('should write a manual hand-off into a folder of its own inside the chosen one', async () => {
    answers.pick_export_dir = () => '/home/u/Desktop';
    const { job, outputs, lines } = recordingJob();
    expect(await exportForAe(project(1), null, () => null, null, job, render)).toBe(true);
    expect(outputs).toEqual(['/home/u/Desktop/Ep01 AfterEffects']);
    expect(calls('prune_dir').every((c) => c.dir === '/home/u/Desktop/Ep01 AfterEffects')).toBe(true);
    expect(lines.at(-1)).toBe(
      'In After Effects, run Tessaplan_Run.jsx from File > Scripts > Run Script File… to import',
    );
  });

  it('should do nothing when no folder is chosen or the untimed cuts are not confirmed', async () => {
    answers.pick_export_dir = () => null;
    expect(await exportForAe(project(1), null, () => null, null, recordingJob().job, render)).toBe(false);
    const untimed = project(1);
    delete untimed.cuts[0].start;
    answers.confirm_dialog = () => false;
    expect(await sendToAe(untimed, null, () => null, '/p/AfterEffects', recordingJob().job, 0, render)).toBe(
      false,
    );
    expect(calls('confirm_dialog')).toEqual([
      {
        message:
          "These cuts have no duration set (they'll use the same temporary duration as the TIMELINE):\n\n" +
          'CUT_01: no duration set; exporting with a temporary 2 s\n\nExport anyway?',
      },
    ]);
    expect(calls('write_files_to_dir')).toEqual([]);
  });

  it('should refuse a project without cuts', async () => {
    await expect(exportForAe(project(0), null, () => null, '/p', recordingJob().job, render)).rejects.toThrow(
      'There are no cuts to export.',
    );
  });

  it('should hand the launcher to After Effects of the preferred year and log the program used', async () => {
    answers.launch_after_effects = () => '/pf/Adobe/Adobe After Effects 2025/Support Files/AfterFX.exe';
    for (const [year, sent] of [
      [0, null],
      [2024, 2024],
    ] as const) {
      bridge.calls.length = 0;
      const { job, lines, phases } = recordingJob();
      expect(await sendToAe(project(1), null, () => null, '/p/AfterEffects', job, year, render)).toBe(true);
      expect(calls('launch_after_effects')).toEqual([
        { script: '/p/AfterEffects/Tessaplan_Run.jsx', year: sent },
      ]);
      expect(phases.at(-1)).toEqual(['Launching After Effects', undefined]);
      expect(lines.slice(-2)[0]).toBe(
        'After Effects: /pf/Adobe/Adobe After Effects 2025/Support Files/AfterFX.exe',
      );
    }
  });
});
