// The After Effects hand-off: one folder holding a picture per cut, the chosen sound, the cut
// list, the cut-sync script and its launcher, sent to the host in batches of bounded size; then either left for
// the user to run by hand or handed to After Effects by the host. Every run rewrites the whole
// folder, and the script matches compositions to cuts by id, so a later run updates After
// Effects instead of duplicating.

import { writeFilesToDir } from '../export/exportFiles';
import type { FileEntry } from '../host/commands';
import { exportText } from '../jobs/jobTexts';
import type { JobContext } from '../jobs/jobRunner';
import { releaseCanvas } from '../model/canvas';
import type { Cut, Project } from '../model/records';
import { isKnownAudioName, type AudioBytesSource } from '../projects/audioNames';
import { joinPath } from '../projects/paths';
import { bytesToBase64 } from '../host/bytes';
import { invoke } from '../host/host';
import { askConfirm } from '../host/messageBoxes';
import {
  aeCompSizes,
  buildCutList,
  chosenAudioTrack,
  cutListFileName,
  cutListText,
  safeProjectName,
} from './cutList';
import {
  cutSyncFileName,
  cutSyncScriptFile,
  runScriptFileName,
  runScriptText,
  textToBase64,
} from './scriptFiles';

/** Renders one cut's picture at its full size from the editing session's pages. */
export type CutPictureRenderer<Store> = (
  store: Store,
  project: Project,
  cut: Cut,
) => Promise<HTMLCanvasElement>;

/** What one hand-off wrote. */
export interface HandOffOutcome {
  dir: string;
  cutlistPath: string;
  runScriptPath: string;
  pictures: number;
  /** The sound's path relative to the folder, when the sound was written. */
  audio: string | null;
}

/**
 * The folder a manual hand-off writes into inside the folder the user chose: one of its own,
 * so that clearing out old pictures and sound never touches files of the user's.
 */
export function manualHandOffDir(chosen: string, projectName: string): string {
  return joinPath(chosen, `${safeProjectName(projectName)} AfterEffects`);
}

const pngDataUrlHead = 'data:image/png;base64,';

/**
 * Base64 of the canvas as PNG; fails with "toBlob failed" when the canvas gives none. Taken
 * from the data URL: the web view encodes that way about twice as fast as through a Blob, and
 * the hand-off needs the Base64 text anyway.
 */
export async function canvasToPngBase64(canvas: HTMLCanvasElement): Promise<string> {
  const url = canvas.toDataURL('image/png');
  if (!url.startsWith(pngDataUrlHead)) throw new Error('toBlob failed');
  return url.slice(pngDataUrlHead.length);
}

/** True to go on: fails without cuts, asks once when cuts will get a temporary length. */
export async function confirmCutListReady(project: Project): Promise<boolean> {
  const { cutlist, warnings } = buildCutList(project);
  if (cutlist.cuts.length === 0) throw new Error(exportText('errNoCuts'));
  if (warnings.length === 0) return true;
  return askConfirm(exportText('confirmNoDuration', { list: warnings.join('\n') }));
}

/** Writes the whole hand-off folder `folder` and answers what it wrote. */
export async function writeAeFiles<Store>(
  project: Project,
  store: Store,
  getBytes: AudioBytesSource,
  folder: string,
  job: JobContext,
  render: CutPictureRenderer<Store>,
): Promise<HandOffOutcome> {
  const track = chosenAudioTrack(project);
  const soundBytes = track && isKnownAudioName(track.fileName) ? getBytes(track.id) : null;
  const soundName = track ? safeProjectName(track.fileName) : null;
  const audioRel = soundBytes && soundName ? `Audio/${soundName}` : null;

  const { cutlist, warnings } = buildCutList(project, new Date(), {
    pictures: true,
    ...(audioRel ? { audioFile: audioRel } : {}),
  });
  for (const warning of warnings) job.log(exportText('logWarn', { warning }));
  const size = aeCompSizes[project.aspectRatio];
  job.log(
    exportText('logAeSummary', {
      cuts: cutlist.cuts.length,
      fps: project.fps,
      w: size?.width,
      h: size?.height,
    }),
  );

  const files: FileEntry[] = [];
  for (const [i, cut] of project.cuts.entries()) {
    job.check();
    job.progress(exportText('phaseAePictures'), i / project.cuts.length);
    const canvas = await render(store, project, cut);
    job.preview(canvas);
    try {
      files.push({
        relPath: `Pictures/${cutlist.cuts[i].name}.png`,
        base64: await canvasToPngBase64(canvas),
      });
    } finally {
      releaseCanvas(canvas);
    }
  }

  if (track && soundBytes && audioRel) {
    const bytes = soundBytes instanceof Uint8Array ? soundBytes : new Uint8Array(soundBytes);
    files.push({ relPath: audioRel, base64: bytesToBase64(bytes) });
    job.log(exportText('logAudio', { name: track.fileName }));
  } else if (track) {
    job.log(exportText('logAudioSkipped', { name: track.fileName }));
  }

  const cutlistName = cutListFileName(project.name);
  files.push({ relPath: cutlistName, base64: textToBase64(cutListText(cutlist)) });
  files.push({ relPath: cutSyncFileName, base64: textToBase64(cutSyncScriptFile()) });
  files.push({ relPath: runScriptFileName, base64: textToBase64(runScriptText(folder, cutlistName)) });

  job.progress(exportText('phaseSaving'));
  await writeFilesToDir(folder, files);
  await invoke('prune_dir', { dir: folder, sub: 'Pictures', keep: cutlist.cuts.map((c) => `${c.name}.png`) });
  await invoke('prune_dir', { dir: folder, sub: 'Audio', keep: audioRel && soundName ? [soundName] : [] });

  const n = cutlist.cuts.length;
  job.log(audioRel ? exportText('logAeWrittenAudio', { n }) : exportText('logAeWritten', { n }));
  return {
    dir: folder,
    cutlistPath: joinPath(folder, cutlistName),
    runScriptPath: joinPath(folder, runScriptFileName),
    pictures: n,
    audio: audioRel,
  };
}

/**
 * The hand-off for running by hand in After Effects: into `folder`, or into a folder of its
 * own inside the folder the user picks. False when nothing was done.
 */
export async function exportForAe<Store>(
  project: Project,
  store: Store,
  getBytes: AudioBytesSource,
  folder: string | null,
  job: JobContext,
  render: CutPictureRenderer<Store>,
): Promise<boolean> {
  if (!(await confirmCutListReady(project))) return false;
  let target = folder;
  if (target === null) {
    const chosen = await invoke('pick_export_dir');
    if (!chosen) return false;
    target = manualHandOffDir(chosen, project.name);
  }
  job.output(target);
  await writeAeFiles(project, store, getBytes, target, job, render);
  job.log(exportText('logAeManual'));
  return true;
}

/**
 * The hand-off into `folder`, then After Effects of the preferred year (0: the newest) runs the
 * launcher. False when nothing was done.
 */
export async function sendToAe<Store>(
  project: Project,
  store: Store,
  getBytes: AudioBytesSource,
  folder: string,
  job: JobContext,
  year: number,
  render: CutPictureRenderer<Store>,
): Promise<boolean> {
  if (!(await confirmCutListReady(project))) return false;
  job.output(folder);
  const written = await writeAeFiles(project, store, getBytes, folder, job, render);
  job.check();
  job.progress(exportText('phaseLaunchAe'));
  const program = await invoke('launch_after_effects', {
    script: written.runScriptPath,
    year: year === 0 ? null : year,
  });
  job.log(`After Effects: ${program}`);
  job.log(exportText('logAeNext'));
  return true;
}
