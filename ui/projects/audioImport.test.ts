import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Project } from '../model/records';
import type { RecordedCall } from '../testing/fakeBridge';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { addAudioFiles, type AudioImportContext } from './importRoad';
import { importAudioFile } from './imports';
import { openProject } from './openRoad';
import { memoryStorage, testRoot, testSession, twoPageProject, type TestRoot } from '../testing/roadTestKit';
import { saveCurrentProject } from './saveRoad';

let host: FakeHost | undefined;
beforeEach(() => vi.stubGlobal('localStorage', memoryStorage()));
afterEach(() => {
  host?.bridge.remove();
  vi.unstubAllGlobals();
});

// The host's folder also answers the sound copy; it numbers the name as if a different
// "Take.wav" already lay there.
function install(dir: string): FakeHost {
  host = installFakeHost({
    dir,
    dataDir: '/data/Auto Saves',
    others: (call: RecordedCall) => {
      switch (call.command) {
        case 'import_asset': {
          const stored = 'Audio/Take (2).wav';
          host!.files.set(stored, call.args as Uint8Array);
          return stored;
        }
        case 'pick_save_path':
          return dir;
        default:
          return null;
      }
    },
  });
  return host;
}

function context(root: TestRoot, shown: string[]): AudioImportContext {
  const { session } = root.current;
  return {
    isCurrent: () => root.current.session === session,
    engine: session.audio,
    project: () => root.current.project,
    file: () => root.current.file,
    commit: (next: Project) => void (root.current = { ...root.current, project: next }),
    lane: session.exclusive,
    importAudio: importAudioFile,
    showLoadFailed: async (error) => void shown.push(error),
    logError: () => undefined,
    showTimeline: () => undefined,
  };
}

const sound = Uint8Array.of(7, 8, 9);
const soundPuts = (fake: FakeHost) => fake.log().filter((line) => /^save_put_bytes audio\//i.test(line));

describe('adding sound files', () => {
  test('a saved project copies the raw bytes at once, keeps the answered path, and saves never send them again', async () => {
    const fake = install('/w/Film');
    const root = testRoot(twoPageProject(), '/w/Film/Film.tspl');
    const shown: string[] = [];
    const files = [new File([sound], 'Take.wav'), new File([Uint8Array.of(0, 1)], 'Broken.wav')];
    await addAudioFiles(context(root, shown), files);

    const copies = fake.bridge.calls.filter((call) => call.command === 'import_asset');
    expect(copies).toHaveLength(1);
    expect(copies[0].args).toEqual(sound);
    expect(decodeURIComponent(copies[0].options!.headers!['x-rel'])).toBe('Audio/Take.wav');
    expect(shown).toEqual(['cannot decode']);
    expect(root.current.project.audioTracks).toEqual([
      {
        id: expect.any(String),
        fileName: 'Take.wav',
        durationSec: 3,
        muted: false,
        relPath: 'Audio/Take (2).wav',
      },
    ]);

    await saveCurrentProject(root, false);
    await saveCurrentProject(root, false);
    expect(soundPuts(fake)).toEqual([]);
    expect(root.saves.at(-1)!.audioTracks!.map((track) => track.relPath)).toEqual(['Audio/Take (2).wav']);
    expect(fake.files.get('Audio/Take (2).wav')).toEqual(sound);
  });

  test('a never-saved project copies nothing; its first save writes the sound, and opening decodes it again', async () => {
    const fake = install('/w/Film');
    const root = testRoot(twoPageProject());
    await addAudioFiles(context(root, []), [new File([sound], 'Take.wav')]);
    expect(fake.log().filter((line) => line.startsWith('import_asset'))).toEqual([]);
    expect(root.current.project.audioTracks![0].relPath).toBeUndefined();

    // The root of this test does not write the save's paths back; the saved snapshot holds them.
    await saveCurrentProject(root, false);
    expect(soundPuts(fake)).toEqual(['save_put_bytes Audio/Take.wav']);

    const session = testSession();
    const reopened = testRoot(twoPageProject('Other'));
    expect(await openProject(reopened, '/w/Film/Film.tspl', { newSession: () => session })).toBe(true);
    const [track] = root.current.project.audioTracks!;
    expect(session.audio.getTracks().map((t) => [t.id, t.fileName])).toEqual([[track.id, 'Take.wav']]);
    expect(session.audio.getBytes(track.id)).toEqual(sound);
    expect(session.unreadable).toEqual([]);
  });

  test('an import overtaken by a project switch copies and publishes nothing', async () => {
    const fake = install('/w/Film');
    const root = testRoot(twoPageProject(), '/w/Film/Film.tspl');
    const ctx = context(root, []);
    const running = addAudioFiles(ctx, [new File([sound], 'Take.wav')]);
    const other = testSession();
    root.current = {
      ...root.current,
      session: other,
      project: twoPageProject('Other'),
      file: '/w/Other/Other.tspl',
    };
    await running;
    expect(fake.bridge.calls.filter((call) => call.command === 'import_asset')).toEqual([]);
    expect(root.current.project.audioTracks).toBeUndefined();
  });
});
