// Cut pictures as PNG files: one cut to a file the user names, or every cut into a folder.

import { releaseCanvas } from '../model/canvas';
import { cutLabel, type Cut, type Project } from '../model/records';
import { bytesToBase64 } from '../host/bytes';
import { invoke } from '../host/host';
import type { JobContext } from '../jobs/jobRunner';
import { exportText } from '../jobs/jobTexts';
import { canvasToPngBytes, renderCutPicture, type PictureStore } from './cutPictures';
import { downloadBytes, writeBinaryFile, writeFilesToDir } from './exportFiles';
import type { FileEntry } from '../host/commands';

/** One cut's picture at its natural size as a PNG file; false when the user closes the dialog. */
export async function exportCutPng(
  project: Project,
  store: PictureStore,
  cut: Cut,
  cutNo: number,
  job?: JobContext,
): Promise<boolean> {
  const fileName = `${cutLabel(cutNo)}.png`;
  if (globalThis.__TESSAPLAN_BROWSER__) {
    const canvas = await renderCutPicture(store, project, cut);
    try {
      downloadBytes(await canvasToPngBytes(canvas), fileName, 'image/png');
    } finally {
      releaseCanvas(canvas);
    }
    return true;
  }
  const path = await invoke('pick_export_file', {
    defaultName: fileName,
    filterName: exportText('filterPng'),
    ext: 'png',
  });
  if (path === null || path === undefined) return false;
  job?.output(path);
  job?.progress(exportText('phaseCrop'));
  const canvas = await renderCutPicture(store, project, cut);
  try {
    job?.preview(canvas);
    job?.log(`${cutLabel(cutNo)} / ${canvas.width}×${canvas.height}`);
    job?.progress(exportText('phaseSaving'));
    await writeBinaryFile(path, await canvasToPngBytes(canvas));
  } finally {
    releaseCanvas(canvas);
  }
  return true;
}

/** Every cut's picture as CUT001.png, CUT002.png, … in a folder; false when the user closes the dialog. */
export async function exportAllCutPngs(
  project: Project,
  store: PictureStore,
  job: JobContext,
): Promise<boolean> {
  if (project.cuts.length === 0) throw new Error(exportText('errNoCuts'));
  const dir = await invoke('pick_export_dir');
  if (dir === null || dir === undefined) return false;
  job.output(dir);
  const files: FileEntry[] = [];
  const total = project.cuts.length;
  for (const [i, cut] of project.cuts.entries()) {
    job.check();
    const canvas = await renderCutPicture(store, project, cut);
    try {
      job.preview(canvas);
      files.push({
        relPath: `${cutLabel(i + 1)}.png`,
        base64: bytesToBase64(await canvasToPngBytes(canvas)),
      });
    } finally {
      releaseCanvas(canvas);
    }
    job.progress(exportText('phaseCrop'), (i + 1) / total);
  }
  job.check();
  job.progress(exportText('phaseSaving'));
  await writeFilesToDir(dir, files);
  job.log(exportText('logImagesDone', { n: files.length }));
  return true;
}
