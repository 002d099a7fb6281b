// The timing records a project carries (sound tracks, markers, the In/Out range) and the
// per-cut view of a project that the timeline and the video exports read.

/** One loaded sound file of the project; the audio engine keys its decoded sound by `id`. */
export interface AudioTrack {
  id: string;
  fileName: string;
  /** Decoded length in seconds, at least 0. */
  durationSec: number;
  /** Path of the stored copy under "Audio" once the sound is stored in a saved project. */
  relPath?: string;
  sampleRate?: number;
  channels?: number;
  /** Absent means not muted. */
  muted?: boolean;
  /** Track gain in dB, -24 to 24; absent when 0. */
  gainDb?: number;
}

/** A point on the timeline with an optional note; markers are kept in creation order. */
export interface Marker {
  id: string;
  /** Position in seconds, at least 0, not rounded to frames. */
  timeSec: number;
  /** Absent when empty. */
  label?: string;
}

/** The timeline's source range; at least one end is present, else the project has none. */
export interface InOut {
  inSec?: number;
  outSec?: number;
}

/** How the timeline shows times. */
export type TimeDisplayMode = 'tc' | 'frame' | 'sec';

/** A layer of the per-cut view: a picture given as a URL (or an empty text). */
export interface VideoCutLayer {
  id: string;
  name: string;
  visible: boolean;
  opacity: number;
  data: string;
}

/** One cut as the timeline and the video exports see it. */
export interface VideoCut {
  id: string;
  /** Position in cut order + 1. */
  cutNo: number;
  status: 'TODO' | 'WIP' | 'OK';
  scene?: string;
  take?: string;
  action?: string;
  dialogue?: string;
  sound?: string;
  notes?: string;
  start?: number;
  end?: number;
  durationSec?: number;
  still?: number;
  drawLayer?: string;
  layers?: VideoCutLayer[];
  activeLayerId?: string;
  refImage?: string;
  refOpacity?: number;
}

/** The per-cut view of a project used by the timeline and the video exports. */
export interface VideoProject {
  name: string;
  aspectRatio: string;
  /** Size of a cut picture in pixels. */
  canvasWidth: number;
  canvasHeight: number;
  /** Extra border around the picture as a fraction of its size; 0 when absent. */
  canvasMargin?: number;
  fps: number;
  showSound: boolean;
  createdAt: string;
  cuts: VideoCut[];
  audioTracks?: AudioTrack[];
  markers?: Marker[];
  inOut?: InOut;
  creatorName?: string;
  machineName?: string;
}
