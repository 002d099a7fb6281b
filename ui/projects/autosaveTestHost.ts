// A stand-in for the host's autosave side in tests: files in memory, an autosave stream that
// builds the file in its stored layout (head members, "files", "manifest"), the reader that
// opens it again, and a record of every call.

import { base64ToBytes, bytesToBase64 } from '../host/bytes';
import { installFakeBridge, type FakeBridge, type RecordedCall } from '../testing/fakeBridge';
import { joinPath, pathKey } from './paths';

/** The installed fake with its files. */
export interface AutosaveTestHost {
  bridge: FakeBridge;
  /** Every file by its full path; project files as "dir/relPath". */
  disk: Map<string, Uint8Array>;
  /** The folder `untitled_autosave_dir` answers. */
  dataDir: string;
  /** Answers the next call of that command with this error text. */
  failNext(command: string, error: string): void;
  /** Holds every call of that command until the returned function is called. */
  hold(command: string): () => void;
  /** The calls as "command" or "command x-rel" / "command relPath" lines, event plumbing left out. */
  log(): string[];
  /** The stored autosave files, by path. */
  autosaves(): string[];
}

function header(call: RecordedCall, name: string): string {
  return decodeURIComponent(call.options?.headers?.[name] ?? '');
}

/** Installs the fake as the page's host. */
export function installAutosaveTestHost(
  dataDir = '/home/u/.local/share/com.mirel.tessaplan',
): AutosaveTestHost {
  const disk = new Map<string, Uint8Array>();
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
        const files = data.files as { relPath: string; base64: string }[];
        opened = {
          path: args.path as string,
          files: new Map(files.map((f) => [pathKey(f.relPath), f.base64])),
        };
        return {
          kind: data.kind ?? '',
          projectFile: data.projectFile ?? null,
          manifest: data.manifest,
          relPaths: files.map((f) => f.relPath),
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
      case 'read_project_file': {
        const bytes = disk.get(joinPath(args.dir as string, args.relPath as string));
        if (!bytes) throw `Failed to read ${args.relPath as string}: No such file or directory`;
        return bytes;
      }
      case 'append_error_log':
      case 'message_dialog':
        return null;
      default:
        throw new Error(`unexpected command ${call.command}`);
    }
  };

  const host: AutosaveTestHost = {
    disk,
    dataDir,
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
