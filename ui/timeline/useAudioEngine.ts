// The audio engine as React components read it: the engine's state record (a new one on every
// change of version, length or playing) and, separately, the playhead, so that only the views
// that follow the playhead redraw on every animation frame.

import { useCallback, useSyncExternalStore } from 'react';
import type { AudioEngine, AudioEngineState } from './audioEngine';

/** The engine's published state. */
export function useAudioEngine(engine: AudioEngine): AudioEngineState {
  const subscribe = useCallback((listener: () => void) => engine.subscribe(listener), [engine]);
  return useSyncExternalStore(subscribe, engine.getState);
}

/** The playhead in seconds; the component redraws after every playhead change. */
export function usePlayhead(engine: AudioEngine): number {
  const subscribe = useCallback((listener: () => void) => engine.playhead.subscribe(listener), [engine]);
  return useSyncExternalStore(subscribe, engine.playhead.get);
}
