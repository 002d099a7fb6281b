// The MP4 export: one frame picture per cut, a concat list that holds each for its duration,
// the sound mix, and the encoder in its worker; the finished file goes to the host as raw
// bytes. A failed or cancelled export drops the encoder, so the next export loads a fresh one
// and no worker keeps the frames of a broken run in memory.

import { ExportCancelled, KnownCauseError, type JobContext } from '../jobs/jobRunner';
import { exportText } from '../jobs/jobTexts';
import { base64ToBytes } from '../host/bytes';
import type { InOut, VideoProject } from '../model/timelineRecords';
import { renderVideoFrame } from './animaticFrame';
import { clipToRange, cutTimeBlocks, dataUrlPayload, hudInfo } from './animaticTiming';
import { writeBinaryFile } from './exportFiles';
import {
  asError,
  dropFfmpeg,
  type Encoder,
  isEncoderCrash,
  loadFfmpeg,
  setEncoderLogSink,
} from './mp4Encoder';
import {
  concatList,
  defaultBitrateMbps,
  EncodeProgress,
  encoderArgs,
  frameFileName,
  logTimeSeconds,
  segmentAt,
} from './mp4Plan';
import { mixAudio, type MixTrack } from './wavMix';

/** What the job passes to the MP4 and PNG sequence exporters. */
export interface AnimaticRenderOptions {
  hud: boolean;
  audio: boolean;
  /** Output width over the natural picture width. */
  scale: number;
  /** The video frame rate; the project's when absent. */
  fps?: number;
  bitrateMbps?: number;
  /** The source In/Out range; the whole time line when absent. */
  range?: InOut;
}

// How many of the encoder's last messages a failure quotes.
const keptMessages = 12;

// Encodings of one export in all when the encoder's module keeps breaking down: with a trap in
// a few percent of encodings, three in a row are rare enough to leave to the user.
const encoderTries = 3;

/** Encodes the animatic as MP4 and writes it to `outPath` through the host. */
export async function exportMp4(
  videoProject: VideoProject,
  options: AnimaticRenderOptions,
  tracks: readonly MixTrack[],
  outPath: string,
  job: JobContext,
): Promise<void> {
  const { blocks, totalSec } = cutTimeBlocks(videoProject);
  const { r0, r1, segs } = clipToRange(blocks, totalSec, options.range);
  if (segs.length === 0) throw new Error(exportText('errNoCuts'));
  const duration = r1 - r0;
  const fps = options.fps ?? videoProject.fps;
  const mbps = options.bitrateMbps ?? defaultBitrateMbps;

  job.output(outPath);
  job.log(exportText('logMp4Summary', { cuts: segs.length, sec: duration.toFixed(2), fps, mbps }));
  if (options.range) job.log(exportText('logRange', { from: r0.toFixed(3), to: r1.toFixed(3) }));
  job.progress(exportText('phaseLoadEncoder'));

  const progress = new EncodeProgress();
  const frames: string[] = [];
  let shownSegment = -1;
  let encoding = false;
  const report = (value: number) => {
    if (!encoding) return;
    if (progress.report(value)) job.progress(exportText('phaseEncoding'), progress.ratio);
    const seg = segmentAt(segs, r0 + progress.ratio * duration);
    if (seg !== shownSegment && frames[seg]) {
      shownSegment = seg;
      job.preview(frames[seg]);
    }
  };
  const lastMessages: string[] = [];
  setEncoderLogSink((message) => {
    if (message.trim() === 'Aborted()') return;
    lastMessages.push(message);
    if (lastMessages.length > keptMessages) lastMessages.shift();
    job.log(`ffmpeg: ${message}`);
    const at = logTimeSeconds(message);
    if (at !== null) report(at / Math.max(0.001, duration));
  });
  const onAbort = () => dropFfmpeg();
  job.signal.addEventListener('abort', onAbort, { once: true });
  const onProgress = ({ progress: value }: { progress: number }) => report(value);

  const withAudio = options.audio && tracks.length > 0;
  // What follows the frames, for the first encoder and for a fresh one alike.
  const writeListAndSound = async (encoder: Encoder, firstPass: boolean) => {
    await encoder.writeFile('list.txt', new TextEncoder().encode(concatList(segs)));
    if (!withAudio) return;
    job.check();
    if (firstPass) job.progress(exportText('phaseMixAudio'));
    // The sound starts at the range's In point.
    await encoder.writeFile('audio.wav', await mixAudio(tracks, duration, r0));
  };
  // Gives a fresh encoder every input again, from the frames kept for the preview.
  const writeInputs = async (encoder: Encoder) => {
    for (let i = 0; i < frames.length; i += 1) {
      job.check();
      await encoder.writeFile(frameFileName(i), base64ToBytes(dataUrlPayload(frames[i])));
    }
    await writeListAndSound(encoder, false);
  };

  let ffmpeg: Encoder | null = null;
  try {
    ffmpeg = await loadFfmpeg();
    job.check();
    for (let i = 0; i < segs.length; i += 1) {
      job.check();
      const seg = segs[i];
      const cut = videoProject.cuts[seg.cutIndex];
      const hud = options.hud ? hudInfo(videoProject, cut.cutNo, seg.start, fps) : null;
      const frame = await renderVideoFrame(
        cut,
        videoProject.canvasWidth,
        videoProject.canvasHeight,
        options.scale,
        hud,
      );
      await ffmpeg.writeFile(frameFileName(i), base64ToBytes(dataUrlPayload(frame)));
      frames.push(frame);
      job.preview(frame);
      job.progress(exportText('phaseFrames'), (i + 1) / segs.length);
    }
    await writeListAndSound(ffmpeg, true);

    const args = encoderArgs(fps, mbps, withAudio);
    job.log(`ffmpeg ${args.join(' ')}`);
    job.check();
    job.progress(exportText('phaseEncoding'), 0);
    encoding = true;
    ffmpeg.on('progress', onProgress);
    let code: number | null = null;
    try {
      for (let tries = 1; code === null; tries += 1) {
        try {
          code = await ffmpeg.exec(args);
        } catch (reason) {
          // The encoder's module itself broke down (a trap of the WebAssembly engine, not an
          // error of the encoding): a fresh encoder is given the same inputs again. WebKit's
          // engine traps now and then inside the H.264 encoder's own code, at a different
          // moment each time, whether or not an export was cancelled before
          // (bench/encoder_faults.mjs); each encoding traps or not on its own. And one kept
          // encoder breaks down for good after enough runs, in every engine (a three-cut
          // 1280 × 720 clip: in its 45th run in Chromium, its 100th in WebKit), while its
          // memory, stack and open files stay flat: only a fresh one gets past that.
          if (job.signal.aborted || !isEncoderCrash(reason)) throw reason;
          const message = asError(reason).message;
          // Memory is not the cause, whatever the trap's words say.
          if (tries === encoderTries) throw new KnownCauseError(message, 'hintEncode');
          ffmpeg.off('progress', onProgress);
          job.log(exportText('logEncoderRestart', { reason: message }));
          dropFfmpeg();
          ffmpeg = await loadFfmpeg();
          job.check();
          await writeInputs(ffmpeg);
          job.check();
          ffmpeg.on('progress', onProgress);
        }
      }
    } finally {
      ffmpeg.off('progress', onProgress);
      encoding = false;
    }
    job.check();
    if (code !== 0) throw new Error(`${exportText('errFfmpegExit', { code })}\n${lastMessages.join('\n')}`);

    const mp4 = (await ffmpeg.readFile('out.mp4')) as Uint8Array;
    job.check();
    job.progress(exportText('phaseSaving'));
    await writeBinaryFile(outPath, mp4);
    job.log(exportText('logMbDone', { mb: (mp4.length / 1024 / 1024).toFixed(2) }));

    const used = [
      ...segs.map((_, i) => frameFileName(i)),
      'list.txt',
      'out.mp4',
      ...(withAudio ? ['audio.wav'] : []),
    ];
    try {
      for (const name of used) await ffmpeg.deleteFile(name);
    } catch {
      // Left-over files are overwritten by the next export.
    }
  } catch (reason) {
    // The worker may hold half-written files or be stuck; the next export starts afresh.
    dropFfmpeg();
    if (job.signal.aborted) throw new ExportCancelled();
    throw asError(reason);
  } finally {
    job.signal.removeEventListener('abort', onAbort);
    setEncoderLogSink(null);
  }
}
