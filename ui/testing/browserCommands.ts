// Browser-test commands that run in Node beside the page: real input through the DevTools
// protocol, so the page receives trusted pointer events, pen pressure included.

import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import type { BrowserCommand } from 'vitest/node';
import { judgePdfBytes, type PdfArea, type PdfReport } from '../../tests/e2e/lib/pdfTools.mjs';

/** One input event in the test frame's client coordinates. */
export interface PointerStep {
  type: 'mousePressed' | 'mouseMoved' | 'mouseReleased';
  x: number;
  y: number;
  /** "mouse" (default) or "pen". */
  pointerType?: 'mouse' | 'pen';
  /** Pen pressure 0..1. */
  force?: number;
  button?: 'left' | 'middle' | 'right' | 'none';
  /** Bit field: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift. */
  modifiers?: number;
  /** Milliseconds to wait after the event. */
  waitMs?: number;
}

const buttonBits = { none: 0, left: 1, right: 2, middle: 4 } as const;

/** Sends pointer events to the test frame as real input; answers when all were delivered. */
export const dispatchPointer: BrowserCommand<[steps: PointerStep[]]> = async (context, steps) => {
  const frame = await context.frame();
  const element = await frame.frameElement();
  const box = await element.boundingBox();
  const inner = (await frame.evaluate('[innerWidth, innerHeight]')) as [number, number];
  if (!box) throw new Error('test frame has no box');
  const sx = box.width / inner[0];
  const sy = box.height / inner[1];
  const session = await context.page.context().newCDPSession(context.page);
  try {
    let held: PointerStep['button'] = 'none';
    for (const step of steps) {
      const button = step.button ?? (step.type === 'mouseMoved' ? 'none' : 'left');
      if (step.type === 'mousePressed') held = button;
      await session.send('Input.dispatchMouseEvent', {
        type: step.type,
        x: box.x + step.x * sx,
        y: box.y + step.y * sy,
        button: step.type === 'mouseMoved' ? held : button,
        buttons: step.type === 'mouseReleased' ? 0 : buttonBits[held ?? 'none'],
        clickCount: step.type === 'mouseMoved' ? 0 : 1,
        modifiers: step.modifiers ?? 0,
        pointerType: step.pointerType ?? 'mouse',
        force: step.force ?? (step.type === 'mouseReleased' ? 0 : 0.5),
      });
      if (step.type === 'mouseReleased') held = 'none';
      if (step.waitMs) await new Promise((r) => setTimeout(r, step.waitMs));
    }
  } finally {
    await session.detach();
  }
};

const run = promisify(execFile);

/** Runs `work` on the Base64 bytes written to a file of a fresh temporary folder. */
async function withMediaFile<T>(base64: string, work: (path: string) => Promise<T>): Promise<T> {
  const dir = await mkdtemp(join(tmpdir(), 'tp-media-'));
  try {
    const path = join(dir, 'media');
    await writeFile(path, Buffer.from(base64, 'base64'));
    return await work(path);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

/** Debian's ffprobe on a media file: its streams and format as JSON. */
export const probeMedia: BrowserCommand<[base64: string]> = async (_context, base64) =>
  withMediaFile(base64, async (path) => {
    const { stdout } = await run('/usr/bin/ffprobe', [
      '-v',
      'error',
      '-print_format',
      'json',
      '-show_streams',
      '-show_format',
      path,
    ]);
    return JSON.parse(stdout) as unknown;
  });

/** Debian's ffmpeg decodes the video frame shown at `sec`: RGB bytes as Base64, and its size. */
export const decodeVideoFrame: BrowserCommand<[base64: string, sec: number]> = async (
  _context,
  base64,
  sec,
) =>
  withMediaFile(base64, async (path) => {
    const { stdout } = await run(
      '/usr/bin/ffmpeg',
      [
        '-v',
        'error',
        '-ss',
        String(sec),
        '-i',
        path,
        '-frames:v',
        '1',
        '-f',
        'rawvideo',
        '-pix_fmt',
        'rgb24',
        '-',
      ],
      { encoding: 'buffer', maxBuffer: 1 << 28 },
    );
    return stdout.toString('base64');
  });

/** Judges a PDF (its bytes as Base64) with poppler's tools. */
export const judgePdf: BrowserCommand<[base64: string, areas?: PdfArea[]], PdfReport> = async (
  _context,
  base64,
  areas,
) => judgePdfBytes(Buffer.from(base64, 'base64'), areas);

/** A file of this machine as Base64 (fonts of the system for the tests' fake host). */
export const readFileBase64: BrowserCommand<[path: string], string> = async (_context, path) =>
  (await readFile(path)).toString('base64');

/** The commands the browser projects register. */
export const browserCommands = { dispatchPointer, probeMedia, decodeVideoFrame, judgePdf, readFileBase64 };

declare module 'vitest/browser' {
  interface BrowserCommands {
    dispatchPointer: (steps: PointerStep[]) => Promise<void>;
    probeMedia: (base64: string) => Promise<MediaProbe>;
    decodeVideoFrame: (base64: string, sec: number) => Promise<string>;
    judgePdf: (base64: string, areas?: PdfArea[]) => Promise<PdfReport>;
    readFileBase64: (path: string) => Promise<string>;
  }
}

/** The parts of ffprobe's answer the tests read. */
export interface MediaProbe {
  streams: {
    codec_type: string;
    codec_name: string;
    pix_fmt?: string;
    width?: number;
    height?: number;
    r_frame_rate?: string;
    avg_frame_rate?: string;
    sample_rate?: string;
    channels?: number;
    duration?: string;
    nb_frames?: string;
  }[];
  format: { duration: string; format_name: string };
}
