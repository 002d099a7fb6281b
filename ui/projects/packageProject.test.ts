import { describe, expect, it } from 'vitest';
import type { JobContext } from '../jobs/jobRunner';
import { setLanguage, t } from '../i18n/language';
import { packageCurrentProject, packageSizeText, type PackageDeps } from './packageProject';
import { fakeInvoke } from '../testing/fakeInvoke';

await setLanguage('en', false);

interface Harness {
  deps: PackageDeps;
  calls: string[];
  job: string[];
  jobResult?: Promise<boolean>;
}

function harness(over: {
  file?: string | null;
  dirty?: boolean;
  saved?: string | null;
  confirm?: boolean;
  pick?: () => Promise<string | null>;
  pack?: () => Promise<unknown>;
}): Harness {
  const h: Harness = { calls: [], job: [], deps: undefined as unknown as PackageDeps };
  const context: JobContext = {
    signal: new AbortController().signal,
    check: () => undefined,
    progress: (phase, ratio) => void h.job.push(`progress ${phase} ${ratio}`),
    log: (text) => void h.job.push(`log ${text}`),
    preview: () => undefined,
    output: (path) => void h.job.push(`output ${path}`),
  };
  h.deps = {
    file: () => over.file ?? null,
    dirty: () => over.dirty ?? false,
    saveCurrentProject: async (saveAs) => {
      h.calls.push(`save ${saveAs}`);
      return over.saved === undefined ? '/work/Film/Film.tspl' : over.saved;
    },
    askConfirm: async (message) => {
      h.calls.push(`confirm ${message}`);
      return over.confirm ?? false;
    },
    invoke: fakeInvoke(async (command, args) => {
      h.calls.push(`${command} ${JSON.stringify(args)}`);
      if (command === 'pick_package_path') return over.pick ? await over.pick() : '/out/Film.zip';
      return (await over.pack?.()) ?? { files: 3, bytes: 5_500_000 };
    }),
    runJob: async (title, job) => {
      h.calls.push(`job ${title}`);
      h.jobResult = job(context);
      return h.jobResult.catch(() => false);
    },
    t,
  };
  return h;
}

describe('package size text', () => {
  it.each([
    [0, '1 KB'],
    [511, '1 KB'],
    [1536, '2 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [5_500_000, '5.2 MB'],
  ])('%i bytes read %s', (bytes, text) => expect(packageSizeText(bytes)).toBe(text));
});

describe('packaging the current project', () => {
  it('runs the job on a saved, unchanged project: phase, contents, the host call, the count and the zip', async () => {
    const h = harness({ file: '/work/Film/Film.tspl' });
    await packageCurrentProject(h.deps);
    expect(h.calls).toEqual([
      'pick_package_path {"projectFile":"/work/Film/Film.tspl","defaultName":"Film.zip"}',
      'job Package Project',
      'package_project {"file":"/work/Film/Film.tspl","out":"/out/Film.zip"}',
    ]);
    expect(h.job).toEqual([
      'progress Packing into a zip null',
      'log Includes the project file and Pages / Refs / Audio (not exports, auto saves or logs)',
      'log Packed 3 files (5.2 MB)',
      'output /out/Film.zip',
    ]);
  });

  it('saves a changed project first without asking, and packs what the save answers', async () => {
    const h = harness({ file: '/old/Film.tspl', dirty: true, saved: 'C:\\Work\\Scene A\\Scene A.tspl' });
    await packageCurrentProject(h.deps);
    expect(h.calls.slice(0, 2)).toEqual([
      'save false',
      'pick_package_path {"projectFile":"C:\\\\Work\\\\Scene A\\\\Scene A.tspl","defaultName":"Scene A.zip"}',
    ]);
  });

  it('asks before saving a never-saved project; declining does nothing more', async () => {
    const declined = harness({ file: null, confirm: false });
    await packageCurrentProject(declined.deps);
    expect(declined.calls).toEqual(['confirm The project will be saved before packaging.']);

    const accepted = harness({ file: null, confirm: true });
    await packageCurrentProject(accepted.deps);
    expect(accepted.calls.slice(0, 3)).toEqual([
      'confirm The project will be saved before packaging.',
      'save false',
      'pick_package_path {"projectFile":"/work/Film/Film.tspl","defaultName":"Film.zip"}',
    ]);
  });

  it('stops without a job when the save gives no file or the chooser gives no place', async () => {
    const cases: Parameters<typeof harness>[0][] = [
      { file: '/p/F.tspl', dirty: true, saved: null },
      { file: '/p/F.tspl', pick: async () => null },
      { file: '/p/F.tspl', pick: () => Promise.reject(new Error('no display')) },
    ];
    for (const c of cases) {
      const h = harness(c);
      await packageCurrentProject(h.deps);
      expect(h.calls.some((call) => call.startsWith('job'))).toBe(false);
    }
  });

  it("fails the job with the host's own text", async () => {
    const h = harness({
      file: '/p/F.tspl',
      pack: () => Promise.reject(new Error('Cannot save the zip: Disk full')),
    });
    await packageCurrentProject(h.deps);
    await expect(h.jobResult).rejects.toThrow('Cannot save the zip: Disk full');
    expect(h.job.some((line) => line.startsWith('output'))).toBe(false);
  });
});
