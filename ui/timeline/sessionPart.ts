// The timeline's part of an editing session: the project's decoded sound; saves read the
// tracks' file bytes from it.

import type { AudioEngine } from './audioEngine';
import { createAudioEngine } from './audioEngine';

declare module '../editor/session' {
  interface SessionParts {
    audio: AudioEngine;
  }
}

/** The sound engine of a new session. */
export function timelineSessionPart(): { audio: AudioEngine } {
  return { audio: createAudioEngine() };
}
