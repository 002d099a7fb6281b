import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { setLanguage } from '../i18n/language';
import { createProject, type Cut, type Project } from '../model/records';
import { aeCutName, buildCutList, cutListFileName, cutListText, safeProjectName } from './cutList';

await setLanguage('en', false);

const golden = new URL('../../tests/fixtures/aftereffects/cutlist.golden.json', import.meta.url);

const cut = (id: string, extra: Partial<Cut>): Cut => ({
  id,
  pageId: 'p',
  row: 0,
  status: 'TODO',
  origin: 'manual',
  ...extra,
});

/** A project with cuts timed in frames, in seconds, not at all and backwards, two sounds and markers. */
function goldenProject(): Project {
  return {
    ...createProject('Ep01: "Run"', 30, '2.35:1'),
    cuts: [
      cut('c1', { start: 10, end: 33, scene: 'S1', action: 'Runs in', dialogue: '「待って」', status: 'OK' }),
      cut('c2', { durationSec: 1.5, origin: 'marker', sourceMarkerId: 'm1', notes: 'hold', status: 'WIP' }),
      cut('c3', {}),
      cut('c4', { start: 50, end: 40 }),
    ],
    audioTracks: [
      { id: 'a1', fileName: 'guide.wav', durationSec: 3, muted: true },
      { id: 'a2', fileName: 'theme.wav', durationSec: 12.5, gainDb: -6 },
    ],
    markers: [
      { id: 'm2', timeSec: 2, label: 'B' },
      { id: 'm1', timeSec: 1.25, label: 'A' },
      { id: 'm3', timeSec: 2 },
    ],
  };
}

describe('buildCutList', () => {
  it('should write the golden cut list for frame-timed, second-timed and untimed cuts with sound and markers', () => {
    const { cutlist, warnings } = buildCutList(goldenProject(), new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)), {
      pictures: true,
      audioFile: 'Audio/theme.wav',
    });
    expect(cutListText(cutlist)).toBe(readFileSync(golden, 'utf8').replace(/\n$/, ''));
    expect(warnings).toEqual(['CUT_03: no duration set; exporting with a temporary 2 s']);
  });

  it('should leave pictures, the sound file and a zero gain out, and answer null without sound', () => {
    const project = goldenProject();
    project.audioTracks = [{ id: 'a', fileName: 'x.wav', durationSec: 1, gainDb: 0, muted: true }];
    const { cutlist } = buildCutList(project);
    expect(cutlist.cuts.some((c) => 'picture' in c)).toBe(false);
    expect(cutlist.audio).toEqual({ fileName: 'x.wav', durationSec: 1 });
    expect(buildCutList({ ...project, audioTracks: [] }).cutlist.audio).toBeNull();
  });

  it('should lay cuts back to back whatever their place on the timeline', () => {
    const project = {
      ...createProject('P', 29.97, '16:9'),
      cuts: [
        cut('a', { start: 100, end: 123 }),
        cut('b', { start: 5, end: 5 }),
        cut('c', { durationSec: 0 }),
        cut('d', {}),
      ],
    };
    const { cutlist } = buildCutList(project);
    expect(cutlist.cuts.map((c) => [c.inFrame, c.outFrame])).toEqual([
      [0, 24],
      [24, 25],
      [25, 26],
      [26, 86],
    ]);
  });
});

describe('names in the hand-off folder', () => {
  it.each([
    ['Ep01', 'Ep01'],
    ['  Ep 01  ', 'Ep 01'],
    ['   ', 'project'],
    ['a/b\\c:d*e?f"g<h>i|j', 'a_b_c_d_e_f_g_h_i_j'],
    ['***', '___'],
    ['Ep..', 'Ep__'],
    ['Ep.', 'Ep_'],
    ['..', '__'],
    ['a..b', 'a_.b'],
    ['take..wav', 'take_.wav'],
    ['v1.2', 'v1.2'],
  ])('safeProjectName(%j) is %j', (name, safe) => {
    expect(safeProjectName(name)).toBe(safe);
    expect(safe.includes('..')).toBe(false);
  });

  it('should name the cut list after the cleaned project name and pad cut numbers to two digits', () => {
    expect(cutListFileName('Ep..')).toBe('Ep__.cutlist.json');
    expect([7, 99, 100].map(aeCutName)).toEqual(['CUT_07', 'CUT_99', 'CUT_100']);
  });
});
