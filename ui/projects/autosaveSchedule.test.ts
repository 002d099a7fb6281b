import { describe, expect, test } from 'vitest';
import { autosaveSignature, autosaveSkipReason, type AutosaveCheck } from './autosaveSchedule';

const ready: AutosaveCheck = {
  force: false,
  native: true,
  saveRunning: false,
  autosaveRunning: false,
  autosaveOn: true,
  documentDirty: true,
  now: 15 * 60000 + 1000,
  lastSaveActivityAt: 1000,
  autosaveMin: 15,
  stroking: false,
  rowPlanRunning: false,
};

describe('when an autosave may run', () => {
  test.each<[string, Partial<AutosaveCheck>, string | null, string | null]>([
    // name, change, timed answer, forced answer
    ['everything allows it', {}, null, null],
    ['outside the host', { native: false }, 'notNative', 'notNative'],
    ['while a save runs', { saveRunning: true }, 'busy', 'busy'],
    ['while an autosave is pending', { autosaveRunning: true }, 'busy', 'busy'],
    ['with autosave off', { autosaveOn: false }, 'off', null],
    ['with nothing unsaved', { documentDirty: false }, 'clean', null],
    ['a millisecond before the interval has passed', { now: 15 * 60000 + 999 }, 'tooSoon', null],
    ['with a one-minute interval after a minute', { autosaveMin: 1, now: 61000 }, null, null],
    ['while a stroke is drawn', { stroking: true }, 'editing', null],
    ['while rows are moved', { rowPlanRunning: true }, 'editing', null],
    ['outside the host with a save running', { native: false, saveRunning: true }, 'notNative', 'notNative'],
    ['off and clean: off is named first', { autosaveOn: false, documentDirty: false }, 'off', null],
  ])('%s', (_name, change, timed, forced) => {
    expect(autosaveSkipReason({ ...ready, ...change })).toBe(timed);
    expect(autosaveSkipReason({ ...ready, ...change, force: true })).toBe(forced);
  });

  test('the signature names the undo version, the dirty signature and the file, "null" when never saved', () => {
    expect(autosaveSignature(4, '[[],[]]', null)).toBe('4|[[],[]]|null');
    expect(autosaveSignature(4, 'S', '/w/Film.tspl')).not.toBe(autosaveSignature(5, 'S', '/w/Film.tspl'));
  });
});
