// The PNG sequence: one picture per cut inside the export range, named after the cut, written
// into one folder through the host.

import type { JobContext } from '../jobs/jobRunner';
import { exportText } from '../jobs/jobTexts';
import type { VideoProject } from '../model/timelineRecords';
import { videoCutLabel } from '../timeline/videoCut';
import { renderVideoFrame } from './animaticFrame';
import { clipToRange, cutTimeBlocks, dataUrlPayload, hudInfo } from './animaticTiming';
import { writeFilesToDir } from './exportFiles';
import type { FileEntry } from '../host/commands';
import type { AnimaticRenderOptions } from './mp4Export';

/** Writes one PNG per segment into the folder `dir`, which the host creates when missing. */
export async function exportPngSequence(
  videoProject: VideoProject,
  options: AnimaticRenderOptions,
  dir: string,
  job: JobContext,
): Promise<void> {
  job.output(dir);
  const { blocks, totalSec } = cutTimeBlocks(videoProject);
  const { segs } = clipToRange(blocks, totalSec, options.range);
  if (segs.length === 0) throw new Error(exportText('errNoCuts'));
  const files: FileEntry[] = [];
  for (let i = 0; i < segs.length; i += 1) {
    job.check();
    const cut = videoProject.cuts[segs[i].cutIndex];
    const hud = options.hud ? hudInfo(videoProject, cut.cutNo, segs[i].start) : null;
    const frame = await renderVideoFrame(
      cut,
      videoProject.canvasWidth,
      videoProject.canvasHeight,
      options.scale,
      hud,
    );
    files.push({ relPath: `${videoCutLabel(cut.cutNo)}.png`, base64: dataUrlPayload(frame) });
    job.preview(frame);
    job.progress(exportText('phaseFrames'), (i + 1) / segs.length);
  }
  job.check();
  job.progress(exportText('phaseSaving'));
  await writeFilesToDir(dir, files);
  job.log(exportText('logImagesDone', { n: files.length }));
}
