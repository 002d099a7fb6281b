// A new editing session with every area's part: the shell is the one place that knows them all.

import type { Project } from '../../model/records';
import { createSessionCore, type EditSession } from '../../editor/session';
import { sheetSessionPart } from '../../sheet/sessionPart';
import { timelineSessionPart } from '../../timeline/sessionPart';

/** A new session for a project with at least one page. */
export function createSession(project: Project): EditSession {
  const core = createSessionCore(project);
  return { ...core, ...sheetSessionPart(core, project), ...timelineSessionPart() };
}
