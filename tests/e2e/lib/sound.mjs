// Real sound for the end-to-end runs: a PulseAudio server of the test's own with a null sink,
// so the program's audio context runs its clock without a sound card, and test sounds encoded
// by Debian's ffmpeg at run time instead of binaries kept in the repository.

import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { kill, sleep, until } from './app.mjs';

/**
 * Starts a sound server in `dir`; answers {env, stop}. `env` points a program at it
 * (PULSE_SERVER); `stop` ends the server started here.
 */
export async function startSoundServer(dir) {
  const runtime = join(dir, 'pulse');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const socket = join(runtime, 'native');
  const script = join(dir, 'pulse.pa');
  writeFileSync(
    script,
    [
      'load-module module-null-sink sink_name=null',
      'set-default-sink null',
      `load-module module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
      '',
    ].join('\n'),
  );
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: runtime, PULSE_RUNTIME_PATH: runtime };
  const server = spawn(
    '/usr/bin/pulseaudio',
    [
      '-n',
      '-F',
      script,
      '--daemonize=no',
      '--exit-idle-time=-1',
      '--use-pid-file=no',
      '--disallow-module-loading',
    ],
    { env, stdio: 'ignore', detached: true },
  );
  let exited = false;
  server.once('exit', () => (exited = true));
  try {
    await until('the sound server', () => exited || existsSync(socket), 15_000);
  } catch (error) {
    kill(server);
    throw error;
  }
  if (exited) throw new Error('the sound server ended at start');
  return {
    env: { PULSE_SERVER: `unix:${socket}` },
    async stop() {
      kill(server);
      for (let i = 0; i < 40 && server.exitCode === null && server.signalCode === null; i += 1)
        await sleep(50);
      if (server.exitCode === null && server.signalCode === null) kill(server, 'SIGKILL');
    },
  };
}

/** Encodes a stereo 440 Hz sine of `seconds` into `file` (format by its extension) with ffmpeg. */
export function encodeTestSound(file, seconds = 4) {
  const codec = {
    wav: ['-c:a', 'pcm_s16le'],
    mp3: ['-c:a', 'libmp3lame', '-b:a', '128k'],
    ogg: ['-c:a', 'libvorbis'],
    flac: ['-c:a', 'flac'],
    m4a: ['-c:a', 'aac'],
    opus: ['-c:a', 'libopus'],
  }[file.slice(file.lastIndexOf('.') + 1)];
  if (!codec) throw new Error(`no encoder for ${file}`);
  const run = spawnSync(
    '/usr/bin/ffmpeg',
    [
      '-nostdin',
      '-hide_banner',
      '-loglevel',
      'error',
      '-y',
      '-f',
      'lavfi',
      '-i',
      `sine=frequency=440:sample_rate=44100:duration=${seconds}`,
      '-ac',
      '2',
      ...codec,
      file,
    ],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  if (run.status !== 0) throw new Error(`ffmpeg failed for ${file}: ${run.stderr}`);
  return file;
}
