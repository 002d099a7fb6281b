// The video encoder: FFmpeg compiled to WebAssembly, running in its own module worker. Its
// loader and module come from the document's own origin (the host serves them from the
// embedded assets); nothing is fetched from anywhere else. One encoder is kept for the run of
// the program; a failed or cancelled export drops it so that the next one starts afresh.

import { FFmpeg } from '@ffmpeg/ffmpeg';

/** Where the host serves the encoder's loader script and its compiled module. */
export const ffmpegCoreUrl = '/ffmpeg/ffmpeg-core.js';
export const ffmpegWasmUrl = '/ffmpeg/ffmpeg-core.wasm';

/** The encoder as the exports use it. */
export type Encoder = FFmpeg;

let current: FFmpeg | null = null;
let loaded = false;
let logSink: ((message: string) => void) | null = null;

/** Sends the encoder's log messages to `sink` (null: they are dropped). */
export function setEncoderLogSink(sink: ((message: string) => void) | null): void {
  logSink = sink;
}

/** The worker answers failures as plain text; the exports want errors with a message. */
export function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  return new Error(typeof reason === 'string' ? reason.replace(/^Error: /, '') : String(reason));
}

async function objectUrl(url: string, type: string): Promise<string> {
  const answer = await fetch(url);
  if (!answer.ok) throw new Error(`failed to fetch ${url} (${answer.status})`);
  return URL.createObjectURL(new Blob([await answer.arrayBuffer()], { type }));
}

/** The kept encoder, or a new one loaded from the document's own assets. */
export async function loadFfmpeg(): Promise<Encoder> {
  if (current && loaded) return current;
  dropFfmpeg();
  const ffmpeg = new FFmpeg();
  current = ffmpeg;
  ffmpeg.on('log', ({ message }) => logSink?.(message));
  const urls: string[] = [];
  try {
    urls.push(await objectUrl(ffmpegCoreUrl, 'text/javascript'));
    urls.push(await objectUrl(ffmpegWasmUrl, 'application/wasm'));
    if (current !== ffmpeg) throw new Error('called FFmpeg.terminate()');
    await ffmpeg.load({ coreURL: urls[0], wasmURL: urls[1] });
  } catch (reason) {
    if (current === ffmpeg) dropFfmpeg();
    throw asError(reason);
  } finally {
    for (const url of urls) URL.revokeObjectURL(url);
  }
  loaded = true;
  return ffmpeg;
}

/** Stops the encoder's worker at once (a pending call fails) and forgets it. */
export function dropFfmpeg(): void {
  const ffmpeg = current;
  current = null;
  loaded = false;
  ffmpeg?.terminate();
}

/** Whether an encoder is loaded and kept. */
export function ffmpegKept(): boolean {
  return current !== null && loaded;
}

// The words an engine uses when memory runs out; "out of bounds" is a trap's, not one of them.
const outOfMemory = /out of memory|allocation failed|array buffer allocation/i;

/**
 * Whether a failed encoder call is its WebAssembly module breaking down (a trap or an abort),
 * rather than an answer of the encoding, a stop asked for or memory running out.
 */
export function isEncoderCrash(reason: unknown): boolean {
  const message = reason instanceof Error ? `${reason.name}: ${reason.message}` : String(reason);
  if (outOfMemory.test(message)) return false;
  return reason instanceof WebAssembly.RuntimeError || /\bRuntimeError\b/.test(message);
}
