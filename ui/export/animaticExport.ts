// Starting an animatic export from the dialog's settings: the overwrite question, the sound
// tracks of the mix, the job information and the job itself, which renders every cut picture
// of the project as it is when the job starts and hands them to the MP4 or PNG sequence export.

import type { TextFunction } from '../i18n/language';
import type { JobInfo, JobRunner } from '../jobs/jobRunner';
import { projectJobInfo } from '../jobs/projectJobInfo';
import type { Project } from '../model/records';
import { dbToGain, type AudioEngine } from '../timeline/audioEngine';
import { pictureSize, toVideoProject } from '../timeline/videoProject';
import { animaticOutputPath, type AnimaticSettings } from './animaticSettings';
import { renderCutPictures, type PictureStore } from './cutPictures';
import { exportMp4, type AnimaticRenderOptions } from './mp4Export';
import { exportPngSequence } from './pngSequence';
import type { MixTrack } from './wavMix';

/** What starting an export needs of the editor. */
export interface AnimaticExportContext {
  /** The page runs inside the host: an existing output is asked about first. */
  native: boolean;
  pathExists(path: string): Promise<boolean>;
  askConfirm(message: string): Promise<boolean>;
  closeDialog(): void;
  audio: Pick<AudioEngine, 'getTracks' | 'getBuffer'>;
  /** The project and its pages as they are at this moment. */
  current(): { project: Project; store: PictureStore };
  run: JobRunner['run'];
  t: TextFunction;
}

/** The unmuted tracks whose sound is decoded, in track order, at their linear gains. */
export function animaticTracks(audio: Pick<AudioEngine, 'getTracks' | 'getBuffer'>): MixTrack[] {
  const tracks: MixTrack[] = [];
  for (const track of audio.getTracks()) {
    if (track.muted) continue;
    const buffer = audio.getBuffer(track.id);
    if (buffer) tracks.push({ buffer, gain: dbToGain(track.gainDb) });
  }
  return tracks;
}

/** The project's job information followed by the export's own settings. */
export function animaticJobInfo(
  project: Project,
  settings: AnimaticSettings,
  trackCount: number,
  t: TextFunction,
): JobInfo {
  const base = pictureSize(project);
  const scale = settings.width / base.w;
  const mp4 = settings.format === 'mp4';
  const h = Math.round((settings.width * base.h) / base.w / 2) * 2;
  const info: (readonly [string, string | number])[] = [
    ...projectJobInfo(project, t),
    [t('app.info.format'), mp4 ? 'MP4' : t('app.info.pngSeq')],
    [
      t('app.info.resolution'),
      t('app.info.resolutionValue', {
        w: settings.width,
        h,
        pct: Math.round(scale * 100),
        bw: base.w,
        bh: base.h,
      }),
    ],
  ];
  if (mp4) {
    info.push([t('app.info.frameRate'), t('app.info.fpsValue', { fps: settings.fps })]);
    info.push([t('app.info.bitrate'), t('app.info.mbpsValue', { v: settings.bitrateMbps })]);
  }
  info.push([t('app.info.hud'), settings.hud ? t('app.info.on') : t('app.info.off')]);
  const audio = !mp4
    ? '—'
    : settings.audio
      ? t('app.info.audioTracks', { n: trackCount })
      : t('app.info.off');
  info.push([t('app.info.audio'), audio]);
  return info;
}

/** The dialog's Export button: asks about an existing output, closes the dialog and runs the job. */
export async function startAnimaticExport(
  settings: AnimaticSettings,
  ctx: AnimaticExportContext,
): Promise<void> {
  const { t } = ctx;
  const outPath = animaticOutputPath(settings);
  if (ctx.native) {
    const exists = await ctx.pathExists(outPath).catch(() => false);
    const question = settings.format === 'mp4' ? 'app.overwriteFile' : 'app.overwriteFolder';
    if (exists && !(await ctx.askConfirm(t(question, { path: outPath })))) return;
  }
  ctx.closeDialog();
  const tracks = settings.audio ? animaticTracks(ctx.audio) : [];
  const mp4 = settings.format === 'mp4';
  const { project } = ctx.current();
  await ctx.run(
    t(mp4 ? 'app.job.mp4' : 'app.job.pngSeq'),
    mp4 ? 'mp4' : 'png-seq',
    animaticJobInfo(project, settings, tracks.length, t),
    async (job) => {
      const { project: now, store } = ctx.current();
      const size = pictureSize(now);
      const pictures = await renderCutPictures(store, now, size.w, 'image/png', (ratio) => {
        job.check();
        job.progress(t('app.job.cropping'), ratio);
      });
      const videoProject = toVideoProject(now, pictures, size);
      const options: AnimaticRenderOptions = {
        hud: settings.hud,
        audio: settings.audio,
        scale: settings.width / size.w,
        fps: settings.fps,
        bitrateMbps: settings.bitrateMbps,
        range: settings.range,
      };
      if (mp4) await exportMp4(videoProject, options, tracks, outPath, job);
      else await exportPngSequence(videoProject, options, outPath, job);
      return true;
    },
  );
}
