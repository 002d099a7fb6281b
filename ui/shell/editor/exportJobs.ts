// The export actions of the editor: each starts its export as a job of the window's job
// runner, with the project and pages as they are when the job starts, the cuts of strokes
// made just before included.

import { cutLabel, cutNumbers, type Cut } from '../../model/records';
import { exportAllCutPngs, exportCutPng } from '../../export/pngExport';
import { exportPdf } from '../../export/pdfExport';
import { projectJobInfo } from '../../jobs/projectJobInfo';
import type { JobRunnerHandle } from '../../jobs/useJobRunner';
import type { EditorRoot, Translate } from './useEditorRoot';

/** The export actions the menus, the side panel and the shot list start. */
export interface ExportJobs {
  exportPdfJob(): void;
  exportCutPngJob(cut: Cut, cutNo: number): void;
  exportAllCutPngsJob(): void;
  /** Export > PNG > Selected Cut: the cut of the selected row, when there is one. */
  exportSelectedCutPngJob(): void;
}

/** The export actions over the root's current project and session. */
export function exportJobs(root: EditorRoot, jobs: Pick<JobRunnerHandle, 'run'>, t: Translate): ExportJobs {
  const current = () => root.settledState();
  const exportCutPngJob = (cut: Cut, cutNo: number) => {
    const { project, session } = current();
    void jobs.run(
      t('app.job.pngOne', { no: cutLabel(cutNo) }),
      'png',
      projectJobInfo(project, t),
      (job) => exportCutPng(project, session.store, cut, cutNo, job),
      { autoClose: true },
    );
  };
  return {
    exportPdfJob: () => {
      const { project, session } = current();
      void jobs.run(t('app.job.pdf'), 'pdf', projectJobInfo(project, t), (job) =>
        exportPdf(project, session.store, job),
      );
    },
    exportCutPngJob,
    exportAllCutPngsJob: () => {
      const { project, session } = current();
      void jobs.run(t('app.job.pngAll'), 'png-all', projectJobInfo(project, t), (job) =>
        exportAllCutPngs(project, session.store, job),
      );
    },
    exportSelectedCutPngJob: () => {
      const { selectedRow: row, project } = current();
      const cut = row && project.cuts.find((c) => c.pageId === row.pageId && c.row === row.row);
      if (cut) exportCutPngJob(cut, cutNumbers(project).get(cut.id) ?? 1);
    },
  };
}
