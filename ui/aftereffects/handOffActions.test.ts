import { describe, expect, it } from 'vitest';

import { t, setLanguage } from '../i18n/language';
import { createProject, type Project } from '../model/records';
import {
  aeHandOffDir,
  exportCurrentProjectForAe,
  sendCurrentProjectToAe,
  type HandOffActionDeps,
} from './handOffActions';

await setLanguage('en', false);

function deps(over: { file?: string | null; cuts?: number; confirm?: boolean; saved?: string | null } = {}) {
  const events: string[] = [];
  const project: Project = {
    ...createProject('Ep01', 30, '16:9'),
    cuts: Array.from({ length: over.cuts ?? 1 }, (_, i) => ({
      id: `c${i}`,
      pageId: 'p',
      row: i,
      status: 'TODO',
      origin: 'manual',
    })),
  };
  let file = over.file === undefined ? '/home/u/Ep01/Ep01.tspl' : over.file;
  const d: HandOffActionDeps<null> = {
    project: () => project,
    file: () => file,
    store: () => null,
    getBytes: () => null,
    render: async () => {
      throw new Error('not rendered here');
    },
    saveCurrentProject: async () => {
      events.push('save');
      file = over.saved === undefined ? '/home/u/New/New.tspl' : over.saved;
      return file;
    },
    askConfirm: async (message) => (events.push(`confirm: ${message}`), over.confirm ?? true),
    showMessage: async (message) => void events.push(`message: ${message}`),
    aeYear: () => 0,
    runJob: (title, kind) => void events.push(`job: ${title} (${kind})`),
    t,
  };
  return { d, events };
}

describe('the After Effects menu actions', () => {
  it('should send a saved project from its own AfterEffects folder without saving it', async () => {
    const { d, events } = deps();
    await sendCurrentProjectToAe(d);
    expect(events).toEqual(['job: Send to After Effects (ae-send)']);
    expect(aeHandOffDir('/home/u/Ep01/Ep01.tspl')).toBe('/home/u/Ep01/AfterEffects');
    expect(aeHandOffDir('D:\\Proj\\Proj.tspl')).toBe('D:\\Proj\\AfterEffects');
  });

  it('should ask to save a never-saved project first and stop on a refusal or a cancelled save', async () => {
    const ask = `confirm: ${t('app.confirmSaveBeforeAE')}`;
    for (const [over, expected] of [
      [{ confirm: false }, [ask]],
      [{ saved: null }, [ask, 'save']],
      [{}, [ask, 'save', 'job: Send to After Effects (ae-send)']],
    ] as const) {
      const { d, events } = deps({ file: null, ...over });
      await sendCurrentProjectToAe(d);
      expect(events).toEqual(expected);
    }
  });

  it('should say there is nothing to send before any job starts', async () => {
    const { d, events } = deps({ cuts: 0 });
    await sendCurrentProjectToAe(d);
    expect(events).toEqual(['message: There are no cuts to send.']);
  });

  it('should export for After Effects as its own job, also for a never-saved project', () => {
    const { d, events } = deps({ file: null });
    exportCurrentProjectForAe(d);
    expect(events).toEqual(['job: Export for After Effects (ae-cutlist)']);
  });
});
