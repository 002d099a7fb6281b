// Driving exports in the real program: the File menu's entries by label, and the job view
// that every export shows while it runs and after it ends.

import { until } from './app.mjs';

/** Opens the File menu and clicks through the entries with these labels. */
export async function menu(session, ...labels) {
  await session.execute(`document.querySelector('.mb-bar .mb-menu:not(.mb-switcher) > .mb-label').click()`);
  for (const label of labels) {
    await until(
      `the menu entry ${label}`,
      async () =>
        session.execute(
          `const entry = [...document.querySelectorAll('.mb-drop .mb-entry')].find((e) => e.firstChild && e.firstChild.textContent === arguments[0]);
         if (!entry || entry.disabled) return false;
         entry.click();
         return true;`,
          label,
        ),
      10_000,
    );
  }
}

/** The job view's state: status badge, error and hint texts, log path line. */
export const jobView = (session) =>
  session.execute(`const w = document.querySelector('.job-window');
    if (!w) return null;
    return { status: w.dataset.status, hint: w.querySelector('.job-hint')?.textContent ?? null,
             error: w.querySelector('.job-error pre')?.textContent ?? null,
             log: w.querySelector('.job-foot .job-path')?.textContent ?? '' };`);

/** Waits for the job view to show an end state; answers that view. */
export async function finishedJob(session, timeoutMs = 120_000) {
  let view = null;
  await until(
    'the job to end',
    async () => (view = await jobView(session)) !== null && view.status !== 'running',
    timeoutMs,
  );
  return view;
}

/** Presses the job view's last button (Close) and waits for the view to go. */
export const closeJob = async (session) => {
  await session.execute(`[...document.querySelectorAll('.job-foot button')].pop().click()`);
  await until('the job view to close', async () => (await jobView(session)) === null, 10_000);
};
