// The page's one audio context and its master chain, shared by every editing session's engine:
// contexts hold an output device and a rendering thread each, and are never closed here.

/** The context, the master gain every track plays into, and the two level analysers. */
export interface AudioOutput {
  context: AudioContext;
  master: GainNode;
  /** Left and right. */
  analysers: [AnalyserNode, AnalyserNode];
  /** One buffer shared by both level reads. */
  samples: Float32Array<ArrayBuffer>;
}

/** Samples per level read. */
export const levelWindow = 1024;

let shared: AudioOutput | null = null;

/** The shared output, made on first need. */
export function audioOutput(): AudioOutput {
  if (shared) return shared;
  const Context =
    globalThis.AudioContext ??
    (globalThis as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  if (!Context) throw new Error('this web view has no audio output');
  const context = new Context();
  const master = context.createGain();
  master.channelCount = 2;
  master.channelCountMode = 'explicit';
  master.channelInterpretation = 'speakers';
  master.gain.value = 1;
  master.connect(context.destination);
  const splitter = context.createChannelSplitter(2);
  master.connect(splitter);
  const analyser = (channel: number) => {
    const node = context.createAnalyser();
    node.fftSize = levelWindow;
    splitter.connect(node, channel);
    return node;
  };
  shared = {
    context,
    master,
    analysers: [analyser(0), analyser(1)],
    samples: new Float32Array(levelWindow),
  };
  return shared;
}
