import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { addRecent, loadRecent } from '../../projects/recentProjects';
import { memoryStorage } from '../../testing/roadTestKit';
import { openRecentEntry } from './recentMenu';

beforeEach(() => vi.stubGlobal('localStorage', memoryStorage()));
afterEach(() => vi.unstubAllGlobals());

describe('opening a recent project', () => {
  test.each([
    ['in the host, a file that is gone is reported and leaves the list', true, async () => false, false],
    [
      'in the host, a check that fails counts as the file being there',
      true,
      async () => Promise.reject(new Error('no host')),
      true,
    ],
    ['in a browser the file is not checked', false, async () => false, true],
  ])('%s', async (_what, native, pathExists, opens) => {
    addRecent('/w/Film/Film.tspl', 'Film');
    const shown: string[] = [];
    const opened: string[] = [];
    let redrawn = 0;
    const answer = await openRecentEntry(
      {
        native,
        pathExists,
        showMissing: async (path) => void shown.push(path),
        rerender: () => void (redrawn += 1),
        openProject: async (file) => Boolean(opened.push(file)),
      },
      '/w/Film/Film.tspl',
    );
    expect(answer).toBe(opens);
    expect(opened).toEqual(opens ? ['/w/Film/Film.tspl'] : []);
    expect(shown).toEqual(opens ? [] : ['/w/Film/Film.tspl']);
    expect(loadRecent()).toHaveLength(opens ? 1 : 0);
    expect(redrawn).toBe(opens ? 0 : 1);
  });
});
