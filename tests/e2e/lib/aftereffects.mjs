// A fake After Effects installation for end-to-end tests: "<root>/Adobe/<name>/Support Files/
// AfterFX.exe" under a program-files root the program finds through ProgramW6432. The fake
// program records every start with its arguments and runs the script it is handed with "-r"
// in the fake After Effects of the script harness, as After Effects would.

import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { until } from './app.mjs';
import { chooseMenuEntry } from './editor.mjs';

const harness = resolve(new URL('../../../scripts/aftereffects/tests/harness.mjs', import.meta.url).pathname);

// The fake program. Without arguments it stays up as a running After Effects with a project
// open; with "-r <script>" it runs the script (the ping writes its answer file, the launcher
// builds the compositions) and writes what the script showed.
const program = (record) => `#!${process.execPath}
const fs = require('node:fs');
const args = process.argv.slice(2);
fs.appendFileSync(${JSON.stringify(record)}, JSON.stringify({ pid: process.pid, args }) + '\\n');
if (args[0] !== '-r') {
  setInterval(() => undefined, 1 << 30);
} else {
  import(${JSON.stringify(harness)}).then(({ afterEffects }) => {
    const ae = afterEffects({ ui: { dialog: () => 1, openDialog: () => null } });
    ae.run(args[1]);
    const comps = ae.app.project.comps().map((c) => ({ name: c.name, layers: c.layers._list.map((l) => l.name) }));
    fs.appendFileSync(${JSON.stringify(record)}, JSON.stringify({ ran: args[1], alerts: ae.alerts, comps }) + '\\n');
  });
}
`;

/** Whether process `pid` is a living run of the fake program `exe`. */
function runsFake(pid, exe) {
  try {
    const state = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '');
    return !state.startsWith('Z') && readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').includes(exe);
  } catch {
    return false;
  }
}

/** Makes a fake installation under `root`; answers its program path and what it recorded. */
export function fakeAfterEffects(root, name = 'Adobe After Effects 2025') {
  const support = join(root, 'Adobe', name, 'Support Files');
  mkdirSync(support, { recursive: true });
  const exe = join(support, 'AfterFX.exe');
  const record = join(root, `${name}.jsonl`);
  writeFileSync(exe, program(record));
  chmodSync(exe, 0o755);
  const entries = () =>
    existsSync(record)
      ? readFileSync(record, 'utf8')
          .split('\n')
          .filter((line) => line !== '')
          .map((line) => JSON.parse(line))
      : [];
  return {
    exe,
    scripts: join(support, 'Scripts'),
    /** Every start: {pid, args}. */
    starts: () => entries().filter((e) => e.args),
    /** Every script run to its end: {ran, alerts, comps}. */
    runs: () => entries().filter((e) => e.ran),
    /**
     * Ends every fake still running, by its own process id. Process ids are reused (soon, on a
     * busy machine): only a process that still runs this fake is signalled.
     */
    stopAll: () => {
      for (const { pid } of entries().filter((e) => e.args)) {
        if (!runsFake(pid, exe)) continue;
        try {
          process.kill(pid, 'SIGTERM');
        } catch {
          // already ended
        }
      }
    },
  };
}

/** Opens File > Export and clicks the entry whose text starts with `entry`. */
export async function chooseExportEntry(session, entry) {
  await chooseMenuEntry(session, 0, 'Export');
  await until(`the Export entry ${entry}`, () =>
    session.execute(
      `const found = [...document.querySelectorAll('.mb-subdrop .mb-entry')].find((e) => e.textContent.startsWith(arguments[0]));
       if (found) found.click();
       return !!found;`,
      entry,
    ),
  );
}
