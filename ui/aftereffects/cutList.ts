// The cut list: the one document through which the storyboard reaches After Effects. The cuts
// are laid back to back from frame 0 in cut order; the cut-sync script reads it and builds or
// updates the compositions (scripts/aftereffects/Tessaplan_CutSync.jsx).

import { currentLanguage, textsReady } from '../i18n/language';
import { exportText } from '../jobs/jobTexts';
import { cutDuration, type AspectRatio, type CutStatus, type Project } from '../model/records';
import type { AudioTrack } from '../model/timelineRecords';

export const cutListSchema = 'tessaplan.cutlist';
export const cutListVersion = 1;
/** Length of a cut without timing, in seconds (the timeline gives such cuts the same). */
export const defaultCutSeconds = 2;

/** The composition size After Effects gets for each aspect ratio of a project. */
export const aeCompSizes: Readonly<Record<AspectRatio, { width: number; height: number }>> = {
  '16:9': { width: 1920, height: 1080 },
  '2.35:1': { width: 1920, height: 817 },
  '2.39:1': { width: 1920, height: 803 },
};

export interface CutListCut {
  id: string;
  cutNo: number;
  name: string;
  order: number;
  inFrame: number;
  outFrame: number;
  durationFrames: number;
  timing: 'start-end' | 'duration' | 'default';
  origin?: string;
  sourceMarkerId: string | null;
  scene: string;
  action: string;
  dialogue: string;
  notes: string;
  status: CutStatus;
  picture?: string;
}

export interface CutListAudio {
  fileName: string;
  durationSec: number;
  file?: string;
  levelDb?: number;
}

export interface CutList {
  schema: typeof cutListSchema;
  version: typeof cutListVersion;
  exportedAt: string;
  lang?: string;
  project: { name: string; fps: number; width?: number; height?: number };
  audio: CutListAudio | null;
  markers: { id: string; frame: number; label: string }[];
  cuts: CutListCut[];
}

export interface CutListOptions {
  /** Write each cut's picture path. */
  pictures: boolean;
  /** The sound's path relative to the cut list, written only when the sound file is written too. */
  audioFile?: string;
}

// Halves round upwards, as everywhere in the UI.
const roundHalfUp = (x: number) => Math.floor(x + 0.5);

/**
 * A name that is safe as a file name: the characters Windows forbids become "_", white space
 * is trimmed, a dot followed by another dot and dots at the end become "_" (a ".." would be
 * refused as a path, and a trailing dot is dropped by the system), and nothing left gives
 * "project".
 */
export function safeProjectName(name: string): string {
  const cleaned = name
    .replace(/[\\/:*?"<>|]/g, '_')
    .trim()
    .replace(/\.(?=\.)/g, '_')
    .replace(/\.+$/, (dots) => '_'.repeat(dots.length));
  return cleaned === '' ? 'project' : cleaned;
}

/** "CUT_" and the number with at least two digits: CUT_07, CUT_99, CUT_100. */
export function aeCutName(cutNo: number): string {
  return `CUT_${String(cutNo).padStart(2, '0')}`;
}

/** The cut list's file name in the hand-off folder. */
export function cutListFileName(projectName: string): string {
  return `${safeProjectName(projectName)}.cutlist.json`;
}

/** The sound track the cut list describes: the first one not muted, else the first. */
export function chosenAudioTrack(project: Project): AudioTrack | null {
  const tracks = project.audioTracks ?? [];
  return tracks.find((track) => !track.muted) ?? tracks[0] ?? null;
}

/** The cut list of the project at `at`, and a warning per cut exported with a temporary length. */
export function buildCutList(
  project: Project,
  at: Date = new Date(),
  options: CutListOptions = { pictures: false },
): { cutlist: CutList; warnings: string[] } {
  const fps = project.fps;
  const warnings: string[] = [];
  let position = 0;
  const cuts = project.cuts.map((cut, order): CutListCut => {
    const cutNo = order + 1;
    const name = aeCutName(cutNo);
    const found = cutDuration(cut, fps);
    let durationFrames: number;
    let timing: CutListCut['timing'];
    if (found) {
      durationFrames = Math.max(1, found.frames);
      timing = found.manual ? 'duration' : 'start-end';
    } else {
      durationFrames = Math.max(1, roundHalfUp(defaultCutSeconds * fps));
      timing = 'default';
      warnings.push(exportText('warnNoDuration', { name, sec: defaultCutSeconds }));
    }
    const record: CutListCut = {
      id: cut.id,
      cutNo,
      name,
      order,
      inFrame: position,
      outFrame: position + durationFrames,
      durationFrames,
      timing,
      ...(cut.origin !== undefined ? { origin: cut.origin } : {}),
      sourceMarkerId: cut.sourceMarkerId ?? null,
      scene: cut.scene ?? '',
      action: cut.action ?? '',
      dialogue: cut.dialogue ?? '',
      notes: cut.notes ?? '',
      status: cut.status,
      ...(options.pictures ? { picture: `Pictures/${name}.png` } : {}),
    };
    position += durationFrames;
    return record;
  });

  const track = chosenAudioTrack(project);
  const audio: CutListAudio | null = track && {
    fileName: track.fileName,
    durationSec: track.durationSec,
    ...(options.audioFile !== undefined ? { file: options.audioFile } : {}),
    ...(track.gainDb !== undefined && track.gainDb !== 0 ? { levelDb: track.gainDb } : {}),
  };

  // Array.prototype.sort is stable: markers at the same time keep the project's order.
  const markers = [...(project.markers ?? [])]
    .sort((a, b) => a.timeSec - b.timeSec)
    .map((marker) => ({
      id: marker.id,
      frame: roundHalfUp(marker.timeSec * fps),
      label: marker.label ?? '',
    }));

  const size = aeCompSizes[project.aspectRatio];
  const cutlist: CutList = {
    schema: cutListSchema,
    version: cutListVersion,
    exportedAt: at.toISOString(),
    ...(textsReady() ? { lang: currentLanguage() } : {}),
    project: { name: project.name, fps, ...(size ? { width: size.width, height: size.height } : {}) },
    audio,
    markers,
    cuts,
  };
  return { cutlist, warnings };
}

/** The cut list as written: JSON with 2-space indentation, no line end after it. */
export function cutListText(cutlist: CutList): string {
  return JSON.stringify(cutlist, null, 2);
}
