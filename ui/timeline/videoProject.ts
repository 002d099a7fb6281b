// The per-cut view of a project that the timeline and the video exports read, and the size of
// a cut's picture.

import { jp5Geometry, toPixelRect, type Size } from '../model/geometry';
import type { Project } from '../model/records';
import type { VideoCut, VideoProject } from '../model/timelineRecords';

/** The size in page pixels of a cut's picture cell at the project's resolution. */
export function pictureSize(project: Pick<Project, 'aspectRatio' | 'resolutionK'>): { w: number; h: number } {
  const rect = toPixelRect(jp5Geometry(project.aspectRatio).cell(0, 'picture'), project.resolutionK);
  return { w: rect.w, h: rect.h };
}

/** The per-cut view: one cut per project cut, in order, each with its picture as its one layer. */
export function toVideoProject(
  project: Project,
  pictures: ReadonlyMap<string, string>,
  size: Size,
): VideoProject {
  const cuts: VideoCut[] = project.cuts.map((cut, i) => ({
    id: cut.id,
    cutNo: i + 1,
    scene: cut.scene,
    drawLayer: '',
    layers: [
      {
        id: `${cut.id}-picture`,
        name: 'Picture',
        visible: true,
        opacity: 100,
        data: pictures.get(cut.id) ?? '',
      },
    ],
    activeLayerId: `${cut.id}-picture`,
    refOpacity: 100,
    take: cut.take,
    start: cut.start,
    end: cut.end,
    durationSec: cut.durationSec,
    still: cut.still,
    action: cut.action,
    dialogue: cut.dialogue,
    sound: cut.sound,
    notes: cut.notes,
    status: cut.status,
  }));
  return {
    name: project.name,
    aspectRatio: project.aspectRatio,
    canvasWidth: size.w,
    canvasHeight: size.h,
    fps: project.fps,
    showSound: project.showSound,
    createdAt: project.createdAt,
    cuts,
    audioTracks: project.audioTracks,
    markers: project.markers,
    inOut: project.inOut,
    creatorName: project.creatorName,
    machineName: project.machineName,
  };
}
