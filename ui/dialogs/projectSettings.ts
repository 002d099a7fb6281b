// The project settings the dialog edits, and how an edit becomes one undoable change of the
// project. Nothing here knows React: the dialog and the editor root both read these rules.

import type { Editor } from '../editor/editor';
import { aspectRatios, isValidFps, type AspectRatio, type Project } from '../model/records';
import { undoEntry } from '../model/undo';

/** What the project settings dialog takes and gives. */
export interface ProjectSettings {
  name: string;
  fps: number;
  aspectRatio: AspectRatio;
  creatorName: string;
  machineName: string;
}

/** The frame rates offered in the list, in order. */
export const frameRateChoices: readonly number[] = [23.976, 24, 25, 29.97, 30, 50, 59.94, 60];

/** The aspect ratios offered, in order. */
export const aspectChoices: readonly AspectRatio[] = aspectRatios;

/** A typed frame rate as a number: blanks around it ignored, a blank text is 0, anything else unreadable. */
export function readFrameRate(text: string): number {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  return /^[+-]?(\d+\.?\d*|\.\d+)$/.test(trimmed) ? Number(trimmed) : Number.NaN;
}

/** Whether a typed frame rate is one a project accepts (1 to 240). */
export function frameRateTextValid(text: string): boolean {
  return isValidFps(readFrameRate(text));
}

/** Whether the dialog may be submitted with these texts: a name and a valid frame rate. */
export function canSubmitSettings(nameText: string, frameRateText: string): boolean {
  return nameText.trim() !== '' && frameRateTextValid(frameRateText);
}

/** The dialog's starting values for the open project. */
export function settingsOf(project: Project, name = project.name): ProjectSettings {
  return {
    name,
    fps: project.fps,
    aspectRatio: project.aspectRatio,
    creatorName: project.creatorName ?? '',
    machineName: project.machineName ?? '',
  };
}

/** The values an edit replaces; an absent name is one the project does not have. */
export interface SettingsValues {
  name: string;
  fps: number;
  creatorName?: string;
  machineName?: string;
}

function valuesText(values: SettingsValues): string {
  const ordered: SettingsValues = { name: values.name, fps: values.fps };
  if (values.creatorName !== undefined) ordered.creatorName = values.creatorName;
  if (values.machineName !== undefined) ordered.machineName = values.machineName;
  return JSON.stringify(ordered);
}

/** The project's own values of the four edited fields. */
export function currentValues(project: Project): SettingsValues {
  return {
    name: project.name,
    fps: project.fps,
    creatorName: project.creatorName,
    machineName: project.machineName,
  };
}

/** What an edit would set: empty creator and machine names remove them. */
export function editedValues(settings: ProjectSettings): SettingsValues {
  return {
    name: settings.name,
    fps: settings.fps,
    creatorName: settings.creatorName === '' ? undefined : settings.creatorName,
    machineName: settings.machineName === '' ? undefined : settings.machineName,
  };
}

/** Whether two sets of values differ in anything the project would store. */
export function valuesDiffer(a: SettingsValues, b: SettingsValues): boolean {
  return valuesText(a) !== valuesText(b);
}

/** The project with the values applied; the aspect ratio is never changed here. */
export function withValues(project: Project, values: SettingsValues): Project {
  const next: Project = { ...project, name: values.name, fps: values.fps };
  if (values.creatorName === undefined) delete next.creatorName;
  else next.creatorName = values.creatorName;
  if (values.machineName === undefined) delete next.machineName;
  else next.machineName = values.machineName;
  return next;
}

/** Applies edited settings to the open project as one undo step; no change makes no step. */
export function applyProjectSettings(
  editor: Pick<Editor, 'getState' | 'updateProject'>,
  settings: ProjectSettings,
): boolean {
  const { project: current, session } = editor.getState();
  const before = currentValues(current);
  const after = editedValues(settings);
  if (!valuesDiffer(before, after)) return false;
  editor.updateProject((project) => withValues(project, after));
  session.undo.push(
    undoEntry(
      'project settings',
      () => editor.updateProject((project) => withValues(project, after)),
      () => editor.updateProject((project) => withValues(project, before)),
    ),
  );
  return true;
}
