import { afterEach, describe, expect, it } from 'vitest';
import type { JobContext } from '../jobs/jobRunner';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import type { VideoProject } from '../model/timelineRecords';
import type { FileEntry } from '../host/commands';
import { exportPngSequence } from './pngSequence';
import { solidCanvas } from '../testing/testPictures';

let bridge: FakeBridge | null = null;
afterEach(() => bridge?.remove());

const picture = solidCanvas(8, 8, '#ff0000').toDataURL();

function videoProject(seconds: number[]): VideoProject {
  return {
    name: 'Board',
    aspectRatio: '16:9',
    canvasWidth: 322,
    canvasHeight: 181,
    fps: 24,
    showSound: false,
    createdAt: '',
    cuts: seconds.map((durationSec, i) => ({
      id: `c${i}`,
      cutNo: i + 1,
      status: 'TODO',
      durationSec,
      layers: [{ id: 'l', name: 'Picture', visible: true, opacity: 100, data: picture }],
    })),
  };
}

function job(): JobContext & { lines: string[] } {
  const lines: string[] = [];
  return {
    lines,
    signal: new AbortController().signal,
    check: () => undefined,
    progress: (phase) => lines.push(phase),
    log: (text) => lines.push(text),
    preview: () => undefined,
    output: (path) => lines.push(`Output: ${path}`),
  };
}

async function size(base64: string): Promise<[number, number]> {
  const img = new Image();
  img.src = `data:image/png;base64,${base64}`;
  await img.decode();
  return [img.naturalWidth, img.naturalHeight];
}

describe('exportPngSequence', () => {
  it('should write one picture per cut inside the range, named by cut number, at the unrounded height', async () => {
    const writes: { dir: string; files: FileEntry[] }[] = [];
    bridge = installFakeBridge(
      (call) => void (call.command === 'write_files_to_dir' && writes.push(call.args as never)),
    );
    const context = job();
    await exportPngSequence(
      videoProject([1, 0, 2, 1]),
      { hud: true, audio: false, scale: 1, range: { inSec: 0.5, outSec: 2 } },
      '/out/seq',
      context,
    );
    expect(writes).toHaveLength(1);
    expect(writes[0].dir).toBe('/out/seq');
    expect(writes[0].files.map((f) => f.relPath)).toEqual(['CUT001.png', 'CUT003.png']);
    expect(await size(writes[0].files[0].base64)).toEqual([322, 181]);
    expect(context.lines).toContain('Output: /out/seq');
    expect(context.lines.at(-1)).toBe('Exported 2 images');
  });

  it('should fail without writing when no cut lies in the range', async () => {
    bridge = installFakeBridge();
    await expect(
      exportPngSequence(
        videoProject([1]),
        { hud: false, audio: false, scale: 1, range: { inSec: 5 } },
        '/out',
        job(),
      ),
    ).rejects.toThrow('There are no cuts to export.');
    expect(bridge.calls.some((c) => c.command === 'write_files_to_dir')).toBe(false);
  });
});
