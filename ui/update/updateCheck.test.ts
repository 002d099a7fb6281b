import { describe, expect, it } from 'vitest';
import { setLanguage, t } from '../i18n/language';
import { createSerialQueue } from '../editor/serialQueue';
import { checkForUpdate, installFailureText, installUpdate } from './updateCheck';
import type { UpdateInfo } from '../host/commands';
import { fakeInvoke } from '../testing/fakeInvoke';

await setLanguage('en', false);

const offered: UpdateInfo = { version: '0.6.0', currentVersion: '0.5.3', notes: null };

function checkHarness(answer: () => Promise<unknown>, native = true) {
  const seen: string[] = [];
  const deps = {
    native,
    invoke: fakeInvoke(async (command) => {
      seen.push(command);
      return await answer();
    }),
    showMessage: async (message: string, error = false) =>
      void seen.push(`${error ? 'error' : 'info'}: ${message}`),
    showNotice: (info: UpdateInfo) => void seen.push(`notice ${info.version}`),
    t,
  };
  return { deps, seen };
}

describe('checking for an update', () => {
  it.each([
    ['an update', async () => offered, ['check_update', 'notice 0.6.0'], ['check_update', 'notice 0.6.0']],
    [
      'no update',
      async () => null,
      ['check_update', "info: You're using the latest version."],
      ['check_update'],
    ],
    [
      'a failure',
      () => Promise.reject('Could not check for updates: timeout'),
      ['check_update', 'error: Could not check for updates: timeout'],
      ['check_update'],
    ],
  ])(
    'with %s: the manual check answers, the automatic one is silent',
    async (_, answer, manual, automatic) => {
      const byHand = checkHarness(answer);
      await checkForUpdate(true, byHand.deps);
      expect(byHand.seen).toEqual(manual);
      const atStart = checkHarness(answer);
      await checkForUpdate(false, atStart.deps);
      expect(atStart.seen).toEqual(automatic);
    },
  );

  it('does nothing outside the host', async () => {
    const h = checkHarness(async () => offered, false);
    await checkForUpdate(true, h.deps);
    expect(h.seen).toEqual([]);
  });
});

describe('installing an update', () => {
  function installHarness(
    jobRunning: boolean,
    answer: () => Promise<unknown> = () => new Promise(() => undefined),
  ) {
    const calls: string[] = [];
    const lane = createSerialQueue();
    const deps = {
      invoke: fakeInvoke(async (command) => {
        calls.push(command);
        return await answer();
      }),
      jobRunning: () => jobRunning,
      lane,
      t,
    };
    return { deps, calls, lane };
  }

  it('is refused while a job runs, without asking the host', async () => {
    const h = installHarness(true);
    const failure = await installUpdate(h.deps).catch((error: unknown) => error);
    expect(installFailureText(failure)).toBe(
      'An export or hand-off is running. Update once it has finished.',
    );
    expect(h.calls).toEqual([]);
  });

  it('waits for a running save before it asks the host to install', async () => {
    const h = installHarness(false);
    let finishSave = () => undefined as void;
    const save = h.lane(() => new Promise<void>((done) => (finishSave = done)));
    void installUpdate(h.deps);
    await Promise.resolve();
    await Promise.resolve();
    expect(h.calls).toEqual([]);
    finishSave();
    await save;
    await new Promise((done) => setTimeout(done, 0));
    expect(h.calls).toEqual(['install_update']);
  });

  it("fails with the host's text as it stands", async () => {
    const h = installHarness(false, () => Promise.reject('No new version is available'));
    const failure = await installUpdate(h.deps).catch((error: unknown) => error);
    expect(installFailureText(failure)).toBe('No new version is available');
    expect(installFailureText(new Error('bridge gone'))).toBe('Error: bridge gone');
  });
});
