// A stand-in for the host's file side in tests: files in memory that answer the save, open,
// autosave and import commands the way the host does (content names for saved pictures, the
// keep check and clean-up of a save, the sound-folder pruning, an autosave stream built in
// its stored layout and opened again), failures and holds on demand, and a record of every call.

import { base64ToBytes, bytesToBase64 } from '../host/bytes';
import { joinPath, pathKey } from '../projects/paths';
import { installFakeBridge, type FakeAnswer, type FakeBridge, type RecordedCall } from './fakeBridge';

/** The files of one folder by their path below it, as written; a view of the host's disk. */
export class FolderFiles {
  constructor(
    private readonly disk: Map<string, Uint8Array>,
    private readonly dir: string,
  ) {}
  private full(rel: string): string {
    return joinPath(this.dir, rel);
  }
  get(rel: string): Uint8Array | undefined {
    return this.disk.get(this.full(rel));
  }
  set(rel: string, bytes: Uint8Array): this {
    this.disk.set(this.full(rel), bytes);
    return this;
  }
  has(rel: string): boolean {
    return this.disk.has(this.full(rel));
  }
  delete(rel: string): boolean {
    return this.disk.delete(this.full(rel));
  }
  keys(): IterableIterator<string> {
    const prefix = joinPath(this.dir, '');
    return [...this.disk.keys()]
      .filter((path) => path.startsWith(prefix))
      .map((path) => path.slice(prefix.length))
      [Symbol.iterator]();
  }
  entries(): IterableIterator<[string, Uint8Array]> {
    return [...this.keys()].map((rel) => [rel, this.get(rel)!] as [string, Uint8Array])[Symbol.iterator]();
  }
  /** The stored path of `rel` when one is stored under another case. */
  find(rel: string): string | undefined {
    return [...this.keys()].find((path) => pathKey(path) === pathKey(rel));
  }
}

/** The installed fake with its files. */
export interface FakeHost {
  bridge: FakeBridge;
  /** Every file by its full path; project files as "dir/relPath". */
  disk: Map<string, Uint8Array>;
  /** The folder `untitled_autosave_dir` answers. */
  dataDir: string;
  /** The project folder the save and open commands work in, when one was given. */
  files: FolderFiles;
  /** The last manifest text a save committed. */
  manifest: string | null;
  /** Answers the next call of that command with this error text (queued when given again). */
  failNext(command: string, error: string): void;
  /** Holds every call of that command until the returned function is called. */
  hold(command: string): () => void;
  /** The calls as "command", "command x-rel" or "command relPath" lines, event plumbing left out. */
  log(): string[];
  /** The stored autosave files, by path. */
  autosaves(): string[];
}

/** How the fake is set up. */
export interface FakeHostOptions {
  /** The project folder of the save and open commands. */
  dir?: string;
  dataDir?: string;
  /** Answers the commands the fake does not (questions, choosers); without it they fail. */
  others?: FakeAnswer;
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

/** Installs the fake as the page's host. */
export function installFakeHost(options: FakeHostOptions = {}): FakeHost {
  const { dir = '/projects/Film', dataDir = '/home/u/.local/share/com.mirel.tessaplan', others } = options;
  const disk = new Map<string, Uint8Array>();
  const files = new FolderFiles(disk, dir);
  const failures = new Map<string, string[]>();
  const holds = new Map<string, Promise<void>>();
  let stream: {
    path: string;
    head: Record<string, unknown>;
    files: { relPath: string; base64: string }[];
  } | null = null;
  let opened: { path: string; files: Map<string, string> } | null = null;
  const text = (value: string) => new TextEncoder().encode(value);

  const answer = async (call: RecordedCall): Promise<unknown> => {
    const gate = holds.get(call.command);
    if (gate) await gate;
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
        const existing = files.find(stored);
        if (existing) files.delete(existing);
        files.set(stored, bytes);
        return stored;
      }
      case 'save_commit': {
        for (const rel of args.keep as string[]) {
          if (!files.find(rel)) throw `[missing] A picture file is missing: ${rel}`;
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
      case 'load_project_v3':
        if (host.manifest === null) throw `Failed to read project.json: no such file`;
        return { projectJson: host.manifest, filePaths: [...files.keys()].sort(), dir };
      case 'read_project_file': {
        const bytes = disk.get(joinPath(args.dir as string, args.relPath as string));
        if (!bytes) throw `Failed to read ${args.relPath as string}: No such file or directory`;
        return bytes;
      }
      case 'untitled_autosave_dir':
        return dataDir;
      case 'autosave_begin': {
        const folder = joinPath(args.dir as string, 'Auto Saves');
        let n = 1;
        while (disk.has(joinPath(folder, `${args.base as string}-${String(n).padStart(2, '0')}.bak`))) n += 1;
        stream = {
          path: joinPath(folder, `${args.base as string}-${String(n).padStart(2, '0')}.bak`),
          head: JSON.parse(args.head as string),
          files: [],
        };
        return stream.path;
      }
      case 'autosave_put_bytes':
        if (!stream) throw 'The auto save was not started';
        stream.files.push({ relPath: header(call, 'x-rel'), base64: bytesToBase64(call.args as Uint8Array) });
        return null;
      case 'autosave_put_ref': {
        const bytes = disk.get(joinPath(args.dir as string, args.relPath as string));
        if (!bytes) throw `Failed to read ${args.relPath as string}: No such file or directory`;
        if (!stream) throw 'The auto save was not started';
        stream.files.push({ relPath: args.relPath as string, base64: bytesToBase64(bytes) });
        return null;
      }
      case 'autosave_end': {
        if (!stream) throw 'The auto save was not started';
        const whole = { ...stream.head, files: stream.files, manifest: args.manifest };
        disk.set(stream.path, text(JSON.stringify(whole)));
        const path = stream.path;
        stream = null;
        return path;
      }
      case 'autosave_abort':
        stream = null;
        return null;
      case 'write_files_to_dir':
        for (const entry of args.files as { relPath: string; base64: string }[]) {
          disk.set(joinPath(args.dir as string, entry.relPath), base64ToBytes(entry.base64));
        }
        return null;
      case 'newest_autosave': {
        const found = host
          .autosaves()
          .filter((path) => path.startsWith(joinPath(args.dir as string, 'Auto Saves')));
        return found.length ? { path: found[found.length - 1], modifiedMs: 0 } : null;
      }
      case 'autosave_open': {
        const bytes = disk.get(args.path as string);
        if (!bytes) throw 'Read failed: No such file or directory';
        const data = JSON.parse(new TextDecoder().decode(bytes));
        const stored = data.files as { relPath: string; base64: string }[];
        opened = {
          path: args.path as string,
          files: new Map(stored.map((f) => [pathKey(f.relPath), f.base64])),
        };
        return {
          kind: data.kind ?? '',
          projectFile: data.projectFile ?? null,
          manifest: data.manifest,
          relPaths: stored.map((f) => f.relPath),
        };
      }
      case 'autosave_read_file': {
        const found =
          opened !== null && opened.path === args.path
            ? opened.files.get(pathKey(args.relPath as string))
            : undefined;
        if (found === undefined) throw `not in the auto save: ${args.relPath as string}`;
        return base64ToBytes(found);
      }
      case 'autosave_close':
        opened = null;
        return null;
      default:
        if (others) return others(call);
        if (call.command === 'append_error_log' || call.command === 'message_dialog') return null;
        throw new Error(`unexpected command ${call.command}`);
    }
  };

  const host: FakeHost = {
    disk,
    dataDir,
    files,
    manifest: null,
    failNext: (command, error) => void failures.set(command, [...(failures.get(command) ?? []), error]),
    hold(command) {
      let open = () => undefined as void;
      holds.set(
        command,
        new Promise<void>((resolve) => {
          open = resolve;
        }),
      );
      return () => {
        holds.delete(command);
        open();
      };
    },
    log: () =>
      host.bridge.calls
        .filter((call) => !call.command.startsWith('plugin:'))
        .map((call) => {
          if (call.options) return `${call.command} ${header(call, 'x-rel')}`;
          const rel = (call.args as { relPath?: string }).relPath;
          return rel === undefined ? call.command : `${call.command} ${rel}`;
        }),
    autosaves: () => [...disk.keys()].filter((path) => path.endsWith('.bak')),
    bridge: installFakeBridge(answer),
  };
  return host;
}
