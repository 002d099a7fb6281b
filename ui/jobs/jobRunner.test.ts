import { describe, expect, it, vi } from 'vitest';
import { createJobRunner, ExportCancelled, type Job, type JobRunnerDeps, type JobContext } from './jobRunner';
import { JobLog, JobLogNamer, jobLogMaxLines, logFileStamp, logTimestamp } from './jobLog';
import { failureHint } from './jobTexts';
import { exportTexts as en } from '../i18n/locales/en/export';
import { setLanguage } from '../i18n/language';
import { fakeInvoke } from '../testing/fakeInvoke';

await setLanguage('en', false);

interface Harness {
  deps: JobRunnerDeps;
  frames: (() => void)[];
  logs: { fileName: string; text: string }[];
  settled: number;
  flushFrames(): void;
}

function harness(over: Partial<JobRunnerDeps> = {}): Harness {
  const h: Harness = {
    frames: [],
    logs: [],
    settled: 0,
    flushFrames: () => {
      const due = h.frames.splice(0);
      for (const f of due) f();
    },
    deps: undefined as unknown as JobRunnerDeps,
  };
  let clock = new Date(2026, 1, 1, 9, 5, 3, 250).getTime();
  h.deps = {
    native: true,
    invoke: fakeInvoke(async (command, args) => {
      if (command !== 'write_export_log') throw new Error(`unexpected ${command}`);
      h.logs.push(args as { fileName: string; text: string });
      return `/proj/Logs/${(args as { fileName: string }).fileName}`;
    }),
    appVersion: async () => '1.2.3',
    onSettled: async () => {
      h.settled += 1;
    },
    now: () => (clock += 100),
    scheduleFrame: (callback) => {
      h.frames.push(callback);
      return () => {
        const at = h.frames.indexOf(callback);
        if (at >= 0) h.frames.splice(at, 1);
      };
    },
    previewDataUrl: () => 'data:image/jpeg;base64,AA==',
    dateText: () => 'DATE',
    ...over,
  };
  return h;
}

const stripStamp = (line: string) => line.replace(/^\[\d\d:\d\d:\d\d\.\d\d\d\] /, '');
const info = [
  ['Project', 'P'],
  ['fps', 24],
] as const;

describe('job runner', () => {
  it('logs the head, phases once each, output and the end, and writes the log through the host', async () => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    await runner.run('PDF export', 'pdf', info, async (job) => {
      job.progress('Rendering', 0.2);
      job.progress('Rendering', 0.5);
      job.output('/out/a.pdf');
      job.log('one\r\ntwo');
      return true;
    });
    expect(h.logs).toHaveLength(1);
    const { fileName, text } = h.logs[0];
    expect(fileName).toBe('export_20260201_090503_pdf.log');
    expect(text.endsWith('\r\n')).toBe(true);
    const lines = text.split('\r\n').slice(0, -1);
    expect(lines.every((l) => /^\[\d\d:\d\d:\d\d\.\d\d\d\] /.test(l))).toBe(true);
    expect(lines.map(stripStamp)).toEqual([
      'Started PDF export',
      '  Tessaplan 1.2.3',
      '  Date: DATE',
      '  Project: P',
      '  fps: 24',
      'Rendering',
      'Output: /out/a.pdf',
      'one',
      'two',
      expect.stringMatching(/^Done \(\d+\.\d s\)$/),
    ]);
    const view = runner.view()!;
    expect(view).toMatchObject({
      status: 'done',
      phase: en.phaseDone,
      ratio: 1,
      outputPath: '/out/a.pdf',
      logPath: '/proj/Logs/export_20260201_090503_pdf.log',
      error: null,
      hint: null,
    });
    expect(view.endedAt).not.toBeNull();
    expect(h.settled).toBe(1);
  });

  it('leaves out the version line when it cannot be read, and everything host-only outside the host', async () => {
    const failing = harness({ appVersion: async () => Promise.reject(new Error('no')) });
    await createJobRunner(failing.deps).run('T', 'png', [], async () => true);
    expect(failing.logs[0].text).not.toContain('Tessaplan');

    const browser = harness({ native: false, invoke: vi.fn() });
    const runner = createJobRunner(browser.deps);
    await runner.run('T', 'png', [], async () => true);
    expect(browser.deps.invoke).not.toHaveBeenCalled();
    expect(runner.view()!.logPath).toBeNull();
    expect(runner.view()!.lines.map(stripStamp).slice(0, 2)).toEqual(['Started T', '  Date: DATE']);
  });

  it.each<[string, Job]>([
    ['false', async () => false],
    ['no value', async () => undefined],
  ])('a job answering %s is abandoned: no view, no log file', async (_, job) => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    const seen: (string | null)[] = [];
    runner.subscribe(() => seen.push(runner.view()?.status ?? null));
    await runner.run('T', 'png', [], job);
    expect(runner.view()).toBeNull();
    expect(seen).toEqual(['running', null]);
    expect(h.logs).toEqual([]);
    expect(h.settled).toBe(1);
  });

  it('ignores a second run while a job runs and leaves its view alone', async () => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    let release!: () => void;
    const first = runner.run(
      'First',
      'pdf',
      [],
      () => new Promise<boolean>((r) => (release = () => r(true))),
    );
    await vi.waitFor(() => expect(release).toBeTypeOf('function'));
    const second = vi.fn(async () => true);
    await runner.run('Second', 'png', [], second);
    expect(second).not.toHaveBeenCalled();
    expect(runner.view()!.title).toBe('First');
    runner.close(); // refused while running
    expect(runner.view()!.status).toBe('running');
    release();
    await first;
    expect(h.logs.map((l) => l.fileName)).toEqual(['export_20260201_090503_pdf.log']);
  });

  it('publishes at most one update per frame and none once the job has returned', async () => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    const publishes = vi.fn();
    runner.subscribe(publishes);
    let ctx!: JobContext;
    let release!: () => void;
    const done = runner.run('T', 'pdf', [], (job) => {
      ctx = job;
      return new Promise<boolean>((r) => (release = () => r(true)));
    });
    await vi.waitFor(() => expect(ctx).toBeDefined());
    publishes.mockClear();
    for (let i = 0; i < 50; i += 1) ctx.log(`line ${i}`);
    ctx.progress('Phase', 1.7);
    expect(publishes).not.toHaveBeenCalled();
    expect(h.frames.length).toBe(1);
    h.flushFrames();
    expect(publishes).toHaveBeenCalledTimes(1);
    expect(runner.view()!.ratio).toBe(1);
    ctx.progress('Phase');
    h.flushFrames();
    expect(runner.view()!.ratio).toBeNull();
    ctx.log('late');
    release();
    await done;
    h.flushFrames();
    expect(runner.view()!.status).toBe('done');
  });

  it('keeps the newest 300 lines in the view and the newest 8000 in the file', async () => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    await runner.run('T', 'mp4', [], async (job) => {
      for (let i = 0; i < 9000; i += 1) job.log(`n${i}`);
      return true;
    });
    const lines = h.logs[0].text.split('\r\n').slice(0, -1);
    expect(lines).toHaveLength(jobLogMaxLines);
    expect(stripStamp(lines[0])).toBe('n1001');
    expect(runner.view()!.lines).toHaveLength(300);
    expect(stripStamp(runner.view()!.lines[299])).toMatch(/^Done/);
  });

  it('fails with the message, the stack and the hint', async () => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    await runner.run('T', 'png', [], async () => {
      const error = new Error('Write failed: os error 32');
      error.stack = 'at write (x.ts:1)\nat run (y.ts:2)';
      throw error;
    });
    const view = runner.view()!;
    expect(view).toMatchObject({
      status: 'failed',
      phase: en.phaseFailed,
      error: 'Write failed: os error 32',
      hint: en.hintInUse,
    });
    const lines = h.logs[0].text.split('\r\n').map(stripStamp);
    expect(lines).toContain('Failed: Write failed: os error 32');
    expect(lines).toContain('at run (y.ts:2)');
    expect(lines).toContain(`Possible cause: ${en.hintInUse}`);
  });

  it('fails with the text form of a thrown non-error and without a hint line when nothing matches', async () => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    await runner.run('T', 'png', [], async () => {
      throw 'plain text';
    });
    expect(runner.view()).toMatchObject({ status: 'failed', error: 'plain text', hint: null });
    expect(h.logs[0].text).not.toContain('Possible cause');
  });

  it.each([
    ['check after cancel', async (job: JobContext) => job.check()],
    [
      'an unrelated error after cancel',
      async () => Promise.reject(new Error('worker terminated: os error 5')),
    ],
  ])('ends as cancelled on %s, without a hint', async (_, after) => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    await runner.run('T', 'mp4', [], async (job) => {
      runner.cancel();
      await after(job);
      return true;
    });
    expect(runner.view()).toMatchObject({
      status: 'cancelled',
      phase: en.cancelled,
      hint: null,
      error: null,
    });
    expect(h.logs[0].text.split('\r\n').map(stripStamp)).toContain(en.cancelled);
  });

  it('ends as done when the job never notices the cancel', async () => {
    const runner = createJobRunner(harness().deps);
    await runner.run('T', 'pdf', [], async () => {
      runner.cancel();
      return true;
    });
    expect(runner.view()!.status).toBe('done');
  });

  it('an ExportCancelled thrown by the job itself ends as cancelled', async () => {
    const runner = createJobRunner(harness().deps);
    await runner.run('T', 'pdf', [], async () => {
      throw new ExportCancelled();
    });
    expect(runner.view()!.status).toBe('cancelled');
  });

  it('closes a done job with autoClose after writing its log, but not a failed one', async () => {
    const h = harness();
    const runner = createJobRunner(h.deps);
    await runner.run('T', 'png', [], async () => true, { autoClose: true });
    expect(runner.view()).toBeNull();
    expect(h.logs).toHaveLength(1);
    await runner.run('T', 'png', [], async () => Promise.reject(new Error('x')), { autoClose: true });
    expect(runner.view()!.status).toBe('failed');
    runner.close();
    expect(runner.view()).toBeNull();
  });

  it('names two logs of one kind within the same second apart', async () => {
    const h = harness({ now: () => new Date(2026, 1, 1, 9, 5, 3, 0).getTime() });
    const runner = createJobRunner(h.deps);
    for (const kind of ['png-seq', 'png-seq', 'pdf', 'png-seq'] as const)
      await runner.run('T', kind, [], async () => true);
    expect(h.logs.map((l) => l.fileName)).toEqual([
      'export_20260201_090503_png-seq.log',
      'export_20260201_090503_png-seq_2.log',
      'export_20260201_090503_pdf.log',
      'export_20260201_090503_png-seq_3.log',
    ]);
  });

  it('ignores failures of the settle callback, the preview and the log write', async () => {
    const h = harness({
      onSettled: () => Promise.reject(new Error('settle')),
      previewDataUrl: () => {
        throw new Error('no canvas');
      },
      invoke: () => Promise.reject(new Error('disk')),
    });
    const runner = createJobRunner(h.deps);
    await runner.run('T', 'pdf', [], async (job) => {
      job.preview('data:image/png;base64,AA==');
      job.preview(document_canvas_stub());
      return true;
    });
    expect(runner.view()).toMatchObject({
      status: 'done',
      logPath: null,
      previewUrl: 'data:image/png;base64,AA==',
    });
  });
});

function document_canvas_stub(): HTMLCanvasElement {
  return { width: 10, height: 10 } as HTMLCanvasElement;
}

describe('job log', () => {
  it('stamps local time and names files by the local start second', () => {
    expect(logTimestamp(new Date(2026, 0, 2, 3, 4, 5, 6))).toBe('03:04:05.006');
    expect(logFileStamp(new Date(2026, 1, 1, 9, 5, 3).getTime())).toBe('20260201_090503');
    expect(new JobLogNamer().name(new Date(2026, 1, 1, 9, 5, 3).getTime(), 'png-seq')).toBe(
      'export_20260201_090503_png-seq.log',
    );
  });

  it('splits CR LF and LF into stamped lines without the CR', () => {
    const log = new JobLog(() => 0);
    log.append('a\r\nb\nc');
    expect(log.kept().map(stripStamp)).toEqual(['a', 'b', 'c']);
    expect(log.fileText().endsWith('c\r\n')).toBe(true);
  });
});

describe('failureHint', () => {
  it.each([
    ['Write failed: (os error 32)', en.hintInUse],
    ['Write failed: (os error 3)', en.hintNoFolder],
    ['Write failed: (os error 5)', en.hintDenied],
    ['Write failed: (os error 2)', en.hintNoFolder],
    ['os error 112', en.hintNoSpace],
    ['Write failed: No such file or directory', en.hintNoFolder],
    ['Write failed: Permission denied', en.hintDenied],
    ['No space left on device', en.hintNoSpace],
    ['Failed to load font: /fonts/jp.ttf', en.hintFont],
    ['글꼴을 불러오지 못했습니다: /fonts/jp.ttf', en.hintFont],
    ['ffmpeg exited with an error (code 1)', en.hintEncode],
    ['failed to import ffmpeg-core.js', en.hintFfmpegLoad],
    ['RangeError: Array buffer allocation failed', en.hintMemory],
    ['Unable to decode audio data', en.hintDecode],
    // Whole codes only: these are other system errors.
    ['Write failed: (os error 33)', null],
    ['Write failed: (os error 53)', null],
    ['Write failed: (os error 1120)', null],
    ['something else', null],
  ])('%s', (message, hint) => {
    expect(failureHint(message)).toBe(hint);
  });
});
