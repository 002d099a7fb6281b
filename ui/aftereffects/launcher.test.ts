// The scripts the hand-off writes, run in a fake After Effects: the launcher presets the cut
// list and runs the copy of the cut-sync script lying next to it.

import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';

import { afterEffects, pngOfSize, tempDir } from '../../scripts/aftereffects/tests/harness.mjs';
import { setLanguage } from '../i18n/language';
import { createProject, type Project } from '../model/records';
import { buildCutList, cutListFileName, cutListText } from './cutList';
import { cutSyncFileName, cutSyncScriptFile, runScriptFileName, runScriptText } from './scriptFiles';

let dir = '';
afterEach(() => rmSync(dir, { recursive: true, force: true }));

it('should build the compositions from the launcher alone, without asking for the cut list', async () => {
  await setLanguage('en', false);
  dir = join(tempDir(), 'Ep "01" AfterEffects');
  mkdirSync(join(dir, 'Pictures'), { recursive: true });
  const project: Project = {
    ...createProject('Ep "01"', 24, '2.39:1'),
    cuts: [
      { id: 'c1', pageId: 'p', row: 0, status: 'TODO', origin: 'manual', start: 0, end: 47 },
      { id: 'c2', pageId: 'p', row: 1, status: 'OK', origin: 'manual', durationSec: 1 },
    ],
  };
  const { cutlist } = buildCutList(project, new Date(), { pictures: true });
  for (const cut of cutlist.cuts) writeFileSync(join(dir, cut.picture!), pngOfSize(1920, 803));
  writeFileSync(join(dir, cutListFileName(project.name)), cutListText(cutlist));
  writeFileSync(join(dir, cutSyncFileName), cutSyncScriptFile());
  writeFileSync(join(dir, runScriptFileName), runScriptText(dir, cutListFileName(project.name)));

  let dialogs = 0;
  const ae = afterEffects({ ui: { dialog: () => (dialogs++, 1), openDialog: () => null } });
  ae.run(join(dir, runScriptFileName));

  expect(dialogs).toBe(1);
  expect(ae.alerts).toEqual(['Synced to "Ep "01"": 2 added / 0 updated / 0 moved to _removed / 2 pictures']);
  const master = ae.app.project.comps().find((c) => c.name === 'Ep "01"')!;
  expect(master.layers._list.map((l) => l.name)).toEqual(['Storyboard', 'CUT_01', 'CUT_02']);
  expect(ae.context.TSPL_CUTLIST).toBeUndefined();
  expect(ae.undo.depth).toBe(0);
});
