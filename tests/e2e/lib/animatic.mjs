// The animatic export in the real program: the export dialog through File > Export > MP4…,
// and the job it starts.

import { sleep, until } from './app.mjs';
import { setFieldValue } from './editor.mjs';

/** File > Export > MP4…, and waits for the export dialog. */
export async function openExportDialog(session) {
  await session.execute(
    `document.querySelectorAll('.mb-bar .mb-menu:not(.mb-switcher) > .mb-label')[0].click()`,
  );
  for (const entry of ['Export', 'MP4…']) {
    await until(`the menu entry ${entry}`, () =>
      session.execute(
        `const found = [...document.querySelectorAll('.mb-drop .mb-entry')].find((e) => e.textContent.startsWith(arguments[0]));
         if (found) found.click();
         return !!found;`,
        entry,
      ),
    );
  }
  await until('the export dialog', () =>
    session.execute(`return !!document.querySelector('.animatic-window')`),
  );
}

/** Fills the open dialog (English texts) and presses Export. */
export async function startExport(session, { format, dir, name, width, hud }) {
  await setFieldValue(session, '.animatic-window select[aria-label="Format"]', format);
  await setFieldValue(session, '.animatic-window input[aria-label="Destination"]', dir);
  await setFieldValue(
    session,
    `.animatic-window input[aria-label="${format === 'mp4' ? 'File name' : 'Folder name'}"]`,
    name,
  );
  await setFieldValue(session, '.animatic-window select[aria-label="Resolution"]', String(width));
  const hudOn = await session.execute(`return document.querySelector('.animatic-check input').checked`);
  if (hudOn !== hud) await session.execute(`document.querySelector('.animatic-check input').click()`);
  await session.execute(`document.querySelector('.animatic-foot button.primary').click()`);
}

/** The job view's status and phase, or null while none is shown. */
export function jobState(session) {
  return session.execute(`const w = document.querySelector('.job-window');
    return w ? { status: w.dataset.status, phase: document.querySelector('.job-phase').textContent } : null;`);
}

/** Waits until the job ends; a different end than `status` fails with the job's error. */
export async function waitForJob(session, status, timeoutMs = 300_000, onPoll = () => undefined) {
  await until(
    `the job to end ${status}`,
    async () => {
      const state = await jobState(session);
      if (state) onPoll(state);
      if (state && state.status !== 'running' && state.status !== status) {
        const error = await session.execute(
          `const e = document.querySelector('.job-error'); return e ? e.textContent : ''`,
        );
        throw new Error(`the job ended ${state.status}: ${error}`);
      }
      return state?.status === status;
    },
    timeoutMs,
  );
}

/** Presses the job view's Close and waits for it to go. */
export async function closeJob(session) {
  await session.execute(
    `[...document.querySelectorAll('.job-foot button')].find((b) => b.textContent === 'Close').click()`,
  );
  await until('the job view to close', async () => (await jobState(session)) === null);
  await sleep(100);
}
