// The information at the head of every job log that the editor starts: which project, at
// which frame rate and shape, with how many cuts and pages.

import { t as translate, type TextFunction } from '../i18n/language';
import type { Project } from '../model/records';
import type { JobInfo } from './jobRunner';

/** The project's name, frame rate, aspect ratio, number of cuts and of sheet pages, labelled. */
export function projectJobInfo(project: Project, t: TextFunction = translate): JobInfo {
  return [
    [t('app.info.project'), project.name],
    [t('app.info.fps'), project.fps],
    [t('app.info.aspect'), project.aspectRatio],
    [t('app.info.cuts'), project.cuts.length],
    [t('app.info.pages'), project.sheet.pages.length],
  ];
}
