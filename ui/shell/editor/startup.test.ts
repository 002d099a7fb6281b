import { describe, expect, test } from 'vitest';
import type { AutosaveEntry } from '../../host/commands';
import { monthDayText, runStartupSequence, type StartupContext } from './startup';
import { fakeInvoke } from '../../testing/fakeInvoke';

interface Script {
  host?: Record<string, unknown>;
  failing?: string[];
  opens?: boolean;
  newest?: AutosaveEntry | null;
  answer?: boolean;
}

/** Runs the sequence against a fake host; answers what happened, in order. */
async function run(script: Script) {
  const log: string[] = [];
  const ctx: StartupContext = {
    invoke: fakeInvoke(async (command, args) => {
      log.push(args === undefined ? command : `${command} ${JSON.stringify(args)}`);
      if (script.failing?.includes(command)) throw new Error('host failed');
      return script.host?.[command] ?? null;
    }),
    openProject: async (path) => {
      log.push(`open ${path}`);
      return script.opens ?? false;
    },
    newestAutosave:
      script.newest === undefined
        ? undefined
        : async (dir, base) => {
            log.push(`newest ${dir} ${base}`);
            return script.newest ?? null;
          },
    askConfirm: async (message) => {
      log.push(`ask ${message}`);
      return script.answer ?? false;
    },
    t: (key, values) => `${key} ${JSON.stringify(values)}`,
    dismissHub: () => log.push('no hub'),
  };
  await runStartupSequence(ctx);
  return log;
}

const march9 = new Date(2026, 2, 9, 14, 5).getTime();

describe('the start-up sequence', () => {
  test.each<[string, Script, string[]]>([
    [
      'a start file that opens dismisses the Hub and ends the sequence',
      { host: { startup_file: '/p/A/A.tspl' }, opens: true },
      ['hub_skipped', 'startup_file', 'open /p/A/A.tspl', 'no hub'],
    ],
    [
      'a start file that fails to open leaves the Hub and ends the sequence',
      { host: { startup_file: '/p/A/A.tspl' }, opens: false, newest: null },
      ['hub_skipped', 'startup_file', 'open /p/A/A.tspl'],
    ],
    [
      'every host call failing counts as an empty answer',
      { failing: ['hub_skipped', 'startup_file', 'untitled_autosave_dir'], newest: null },
      ['hub_skipped', 'startup_file', 'untitled_autosave_dir'],
    ],
    [
      'a skipped Hub is dismissed at once',
      { host: { hub_skipped: true } },
      ['hub_skipped', 'no hub', 'startup_file', 'untitled_autosave_dir'],
    ],
    [
      'no autosave: nothing is asked',
      { host: { untitled_autosave_dir: '/auto' }, newest: null },
      ['hub_skipped', 'startup_file', 'untitled_autosave_dir', 'newest /auto Untitled'],
    ],
    [
      'an autosave declined deletes the untitled autosaves',
      {
        host: { untitled_autosave_dir: '/auto' },
        newest: { path: '/auto/Untitled-01.bak', modifiedMs: march9 },
        answer: false,
      },
      [
        'hub_skipped',
        'startup_file',
        'untitled_autosave_dir',
        'newest /auto Untitled',
        'ask app.untitledAutosave {"date":"3/9","time":"14:05"}',
        'clear_autosaves {"dir":"/auto","base":"Untitled"}',
      ],
    ],
    [
      'an autosave accepted opens it and dismisses the Hub',
      {
        host: { untitled_autosave_dir: '/auto' },
        newest: { path: '/auto/Untitled-01.bak', modifiedMs: march9 },
        answer: true,
        opens: true,
      },
      [
        'hub_skipped',
        'startup_file',
        'untitled_autosave_dir',
        'newest /auto Untitled',
        'ask app.untitledAutosave {"date":"3/9","time":"14:05"}',
        'open /auto/Untitled-01.bak',
        'no hub',
      ],
    ],
  ])('%s', async (_name, script, expected) => {
    expect(await run(script)).toEqual(expected);
  });

  test('a failing clean-up of declined autosaves still ends the sequence', async () => {
    const script: Script = {
      host: { untitled_autosave_dir: '/auto' },
      failing: ['clear_autosaves'],
      newest: { path: '/auto/Untitled-01.bak', modifiedMs: march9 },
    };
    await expect(run(script)).resolves.toContain('clear_autosaves {"dir":"/auto","base":"Untitled"}');
  });

  test('dates are shown as month/day without leading zeros', () => {
    expect(monthDayText(new Date(2026, 11, 25))).toBe('12/25');
    expect(monthDayText(new Date(2026, 0, 5))).toBe('1/5');
  });
});
