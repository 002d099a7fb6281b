// A stand-in for the host's side of saving in tests: a project folder in memory that answers
// the save commands the way the host does (content names for pictures, the keep check, the
// clean-up, the sound-folder pruning) and records every call.

import {
  installFakeBridge,
  type FakeAnswer,
  type FakeBridge,
  type RecordedCall,
} from '../testing/fakeBridge';
import { pathKey } from './paths';

/** The installed fake with its folder. */
export interface FakeSaveHost {
  bridge: FakeBridge;
  /** Stored files by their path as written, in one folder. */
  files: Map<string, Uint8Array>;
  /** The last manifest text committed. */
  manifest: string | null;
  /** Answers with this error text to the next call of that command (queued when given again). */
  failNext(command: string, error: string): void;
  /** The recorded calls as "command" or "command x-rel" lines, event plumbing left out. */
  log(): string[];
}

// A stand-in for the content digest: equal bytes give equal names.
function digest(bytes: Uint8Array): string {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
  return h.toString(16).padStart(16, '0');
}

function header(call: RecordedCall, name: string): string {
  return decodeURIComponent(call.options?.headers?.[name] ?? '');
}

/**
 * Installs the fake as the page's host for a project folder named `dir`; `others` answers the
 * commands that are not about the folder (questions, choosers).
 */
export function installFakeSaveHost(dir: string, others?: FakeAnswer): FakeSaveHost {
  const files = new Map<string, Uint8Array>();
  const failures = new Map<string, string[]>();
  const find = (rel: string) => [...files.keys()].find((path) => pathKey(path) === pathKey(rel));
  const host: FakeSaveHost = {
    files,
    manifest: null,
    failNext: (command, error) => void failures.set(command, [...(failures.get(command) ?? []), error]),
    log: () =>
      host.bridge.calls
        .filter((call) => !call.command.startsWith('plugin:'))
        .map((call) => (call.options ? `${call.command} ${header(call, 'x-rel')}` : call.command)),
    bridge: installFakeBridge((call) => {
      const failure = failures.get(call.command)?.shift();
      if (failure !== undefined) throw failure;
      const args = call.args as Record<string, unknown>;
      switch (call.command) {
        case 'save_begin':
          if (args.dir !== dir) throw new Error(`unexpected folder ${String(args.dir)}`);
          return null;
        case 'save_put_bytes': {
          const rel = header(call, 'x-rel');
          const bytes = call.args as Uint8Array;
          const stored = pathKey(rel).startsWith('audio/')
            ? rel
            : rel.replace(/\.([^.]*)$/, `-${digest(bytes)}.$1`);
          const existing = find(stored);
          if (existing) files.delete(existing);
          files.set(stored, bytes);
          return stored;
        }
        case 'save_commit': {
          for (const rel of args.keep as string[]) {
            if (!find(rel)) throw `[missing] A picture file is missing: ${rel}`;
          }
          const kept = new Set([...(args.keep as string[]), ...(args.protect as string[])].map(pathKey));
          for (const path of [...files.keys()]) {
            if (/^(pages|refs)\//i.test(path) && !kept.has(pathKey(path))) files.delete(path);
          }
          host.manifest = args.projectJson as string;
          return null;
        }
        case 'prune_dir': {
          const kept = new Set((args.keep as string[]).map((name) => pathKey(`Audio/${name}`)));
          for (const path of [...files.keys()]) {
            if (/^audio\/[^/]+$/i.test(path) && !kept.has(pathKey(path))) files.delete(path);
          }
          return null;
        }
        case 'load_project_v3': {
          if (host.manifest === null) throw `Failed to read project.json: no such file`;
          return { projectJson: host.manifest, filePaths: [...files.keys()].sort(), dir };
        }
        case 'read_project_file': {
          const stored = files.get(args.relPath as string);
          if (!stored) throw `Failed to read ${String(args.relPath)}: No such file or directory`;
          return stored;
        }
        default:
          if (others) return others(call);
          throw new Error(`unexpected command ${call.command}`);
      }
    }),
  };
  return host;
}
