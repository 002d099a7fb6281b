// The host's commands as the page calls them: every name with its arguments and its answer,
// and the records the host answers with. The host's command table is the other half of this
// map; a test compares the two, so a command renamed or an argument added on one side fails
// there rather than at a user's click.

/** One file of a batch: a path below the target folder and its bytes as padded Base64. */
export interface FileEntry {
  relPath: string;
  base64: string;
}

/** What opening an old-format project answers: the manifest text and the project's files. */
export interface ProjectLoadResult {
  projectJson: string;
  filePaths: string[];
  dir: string;
}

/** One autosave file and its last-write time in milliseconds since 1970 (0 when unknown). */
export interface AutosaveEntry {
  path: string;
  modifiedMs: number;
}

/** What the host answers when it opens an autosave; the files stay on the host for reading. */
export interface OpenedAutosave {
  kind: string;
  projectFile: string | null;
  manifest: string;
  relPaths: string[];
}

/** One After Effects installation, newest first. */
export interface AeInstall {
  year: number;
  name: string;
  path: string;
}

/** The cut-sync script's state in one After Effects installation. */
export interface AeScriptStatus {
  name: string;
  installed: boolean;
  outdated: boolean;
}

/** An offered update. */
export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
}

/** What packaging a project answers. */
export interface PackageResult {
  files: number;
  bytes: number;
}

/** Which windows' events a listener hears: every window (the default) or one window. */
export type ListenTarget = { kind: 'Any' } | { kind: 'WebviewWindow'; label: string };

/** Options of a new web-view window; sizes and positions in logical pixels. */
export interface WebviewWindowOptions {
  label: string;
  /** One of the program's own pages, relative to its root. */
  url: string;
  title: string;
  width: number;
  height: number;
  x?: number;
  y?: number;
  minWidth?: number;
  minHeight?: number;
  maxWidth?: number;
  maxHeight?: number;
  /** The label of the window this one stays above. */
  parent?: string;
  center?: boolean;
  focus?: boolean;
  visible?: boolean;
  resizable?: boolean;
  maximizable?: boolean;
  minimizable?: boolean;
  closable?: boolean;
  decorations?: boolean;
  alwaysOnTop?: boolean;
  maximized?: boolean;
  fullscreen?: boolean;
}

type NoArgs = Record<string, never>;
type Command<Args, Answer> = { args: Args; answer: Answer };
type WindowArgs = { label: string };

/** The commands with a JSON body: name → arguments and answer. */
export interface JsonCommands {
  // The program's own commands.
  quit_app: Command<NoArgs, null>;
  set_dirty: Command<{ dirty: boolean }, null>;
  close_ack: Command<{ id: number }, null>;
  hub_skipped: Command<NoArgs, boolean>;
  startup_file: Command<NoArgs, string | null>;
  write_export_log: Command<{ fileName: string; text: string }, string>;
  reveal_path: Command<{ path: string }, null>;
  reveal_error_log: Command<NoArgs, null>;
  set_project_dir: Command<{ dir?: string | null }, null>;
  default_projects_dir: Command<NoArgs, string>;
  path_exists: Command<{ path: string }, boolean>;
  file_modified_ms: Command<{ path: string }, number | null>;
  load_project_v3: Command<{ jsonPath: string }, ProjectLoadResult>;
  untitled_autosave_dir: Command<NoArgs, string>;
  newest_autosave: Command<{ dir: string; base: string }, AutosaveEntry | null>;
  next_autosave_path: Command<{ dir: string; base: string; keep: number }, string>;
  clear_autosaves: Command<{ dir: string; base: string }, null>;
  autosave_close: Command<NoArgs, null>;
  prune_dir: Command<{ dir: string; sub: string; keep: string[] }, null>;
  after_effects_versions: Command<NoArgs, AeInstall[]>;
  ae_script_status: Command<NoArgs, AeScriptStatus[]>;
  set_ui_language: Command<{ lang: string }, null>;
  installer_language: Command<NoArgs, string | null>;
  save_begin: Command<{ dir: string; manifestName: string; cleanDirs: string[] }, null>;
  save_commit: Command<
    {
      dir: string;
      manifestName: string;
      projectJson: string;
      keep: string[];
      protect: string[];
      cleanDirs: string[];
    },
    null
  >;
  autosave_begin: Command<{ dir: string; base: string; keep: number; head: string }, string>;
  autosave_put_ref: Command<{ dir: string; relPath: string }, null>;
  autosave_end: Command<{ manifest: string }, string>;
  autosave_abort: Command<NoArgs, null>;
  autosave_open: Command<{ path: string }, OpenedAutosave>;
  write_files_to_dir: Command<{ dir: string; files: FileEntry[] }, null>;
  read_system_font: Command<{ name: string }, string>;
  append_error_log: Command<{ text: string }, null>;
  package_project: Command<{ file: string; out: string }, PackageResult>;
  install_ae_scripts: Command<NoArgs, AeScriptStatus[]>;
  refresh_ae_scripts: Command<NoArgs, AeScriptStatus[]>;
  launch_after_effects: Command<{ script: string; year?: number | null }, string>;
  message_dialog: Command<{ message: string; error: boolean }, null>;
  confirm_dialog: Command<{ message: string }, boolean>;
  pick_folder: Command<{ title: string }, string | null>;
  pick_save_path: Command<{ defaultName: string }, string | null>;
  pick_project_json: Command<NoArgs, string | null>;
  pick_package_path: Command<{ projectFile: string; defaultName: string }, string | null>;
  pick_export_file: Command<{ defaultName: string; filterName: string; ext: string }, string | null>;
  pick_export_dir: Command<NoArgs, string | null>;
  check_update: Command<NoArgs, UpdateInfo | null>;
  install_update: Command<NoArgs, string>;

  // The framework's commands the page uses.
  'plugin:event|listen': Command<{ event: string; target: ListenTarget; handler: number }, number>;
  'plugin:event|unlisten': Command<{ event: string; eventId: number }, null>;
  'plugin:event|emit': Command<{ event: string; payload?: unknown }, null>;
  'plugin:event|emit_to': Command<{ target: string; event: string; payload?: unknown }, null>;
  'plugin:window|show': Command<WindowArgs, null>;
  'plugin:window|set_focus': Command<WindowArgs, null>;
  'plugin:window|close': Command<WindowArgs, null>;
  'plugin:window|destroy': Command<WindowArgs, null>;
  'plugin:window|start_dragging': Command<WindowArgs, null>;
  'plugin:window|scale_factor': Command<WindowArgs, number>;
  'plugin:window|outer_position': Command<WindowArgs, { x: number; y: number }>;
  'plugin:window|outer_size': Command<WindowArgs, { width: number; height: number }>;
  'plugin:window|get_all_windows': Command<NoArgs, string[]>;
  'plugin:webview|create_webview_window': Command<{ options: WebviewWindowOptions }, null>;
  'plugin:opener|open_url': Command<{ url: string }, null>;
  'plugin:app|version': Command<NoArgs, string>;
  'plugin:path|resolve_directory': Command<{ directory: number; path?: string }, string>;
}

/** The commands whose body is raw bytes: name → the path headers they read and their answer. */
export interface ByteBodyCommands {
  save_put_bytes: { headers: 'x-dir' | 'x-rel'; answer: string };
  import_asset: { headers: 'x-dir' | 'x-rel'; answer: string };
  autosave_put_bytes: { headers: 'x-rel'; answer: null };
  write_binary_bytes: { headers: 'x-path'; answer: null };
}

/** The commands that answer raw bytes, with their JSON arguments. */
export interface ByteAnswerCommands {
  read_project_file: { dir: string; relPath: string };
  autosave_read_file: { path: string; relPath: string };
}

export type JsonCommand = keyof JsonCommands;
export type CommandArgs<C extends JsonCommand> = JsonCommands[C]['args'];
export type CommandAnswer<C extends JsonCommand> = JsonCommands[C]['answer'];

/** The argument list of a call: the arguments may be left out where none is required. */
export type ArgsParam<C extends JsonCommand> =
  {} extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

/** A function calling commands with a JSON body, as `invoke` does; code that takes one lets tests pass a fake. */
export type Invoke = <C extends JsonCommand>(command: C, ...args: ArgsParam<C>) => Promise<CommandAnswer<C>>;
