// The Hub's New Project form: its stored last settings, the folder name a project name
// becomes, the free "Untitled" name to suggest, and how a recent entry's date is shown.

import { aspectRatios, type AspectRatio } from '../model/records';
import { joinPath } from './paths';

/** The form's last settings, kept between starts (the name is not kept). */
export interface HubForm {
  dir: string;
  useDefault: boolean;
  fps: number;
  aspectRatio: string;
}

/** Local-storage key of the form. */
export const hubFormStorageKey = 'tessaplan.hub.v1';

/** The frame rates offered. */
export const hubFrameRates: readonly number[] = [23.976, 24, 25, 29.97, 30, 50, 59.94, 60];

/** The aspect ratios offered, with the label key of each. */
export const hubAspects: readonly { value: AspectRatio; labelKey: string }[] = [
  { value: '16:9', labelKey: 'hub.aspectHd' },
  { value: '2.35:1', labelKey: 'hub.aspectScope' },
  { value: '2.39:1', labelKey: 'hub.aspectScope' },
];

/** The name a new project starts with, in every language. */
export const untitledName = 'Untitled';

/** The stored form; empty fields for anything missing or unreadable. */
export function loadHubForm(): Partial<HubForm> {
  try {
    const stored: unknown = JSON.parse(globalThis.localStorage.getItem(hubFormStorageKey) ?? '{}');
    if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return {};
    const form = stored as Record<string, unknown>;
    const read: Partial<HubForm> = {};
    if (typeof form.dir === 'string') read.dir = form.dir;
    if (typeof form.useDefault === 'boolean') read.useDefault = form.useDefault;
    if (typeof form.fps === 'number') read.fps = form.fps;
    if (typeof form.aspectRatio === 'string') read.aspectRatio = form.aspectRatio;
    return read;
  } catch {
    return {};
  }
}

/** Stores the form; a storage failure is not reported. */
export function storeHubForm(form: HubForm): void {
  try {
    globalThis.localStorage.setItem(hubFormStorageKey, JSON.stringify(form));
  } catch {
    // the form starts empty next time
  }
}

/** The form's starting values from what was stored: rates and ratios outside the offer fall back. */
export function initialHubForm(stored: Partial<HubForm>): HubForm {
  return {
    dir: stored.dir ?? '',
    useDefault: stored.useDefault ?? true,
    fps: stored.fps !== undefined && hubFrameRates.includes(stored.fps) ? stored.fps : 30,
    aspectRatio: isAspect(stored.aspectRatio) ? stored.aspectRatio : '16:9',
  };
}

/** Whether a stored text is one of the aspect ratios a project can have. */
export function isAspect(value: unknown): value is AspectRatio {
  return typeof value === 'string' && (aspectRatios as readonly string[]).includes(value);
}

// Names the host refuses as a single path element.
const refusedNames = new Set(['.', '..']);

/**
 * A project name as a folder name: characters no file name may hold become "_", trailing dots
 * and blanks go; a result the host would refuse ("..", a name with ".." in it) is empty.
 */
export function safeFolderName(name: string): string {
  // eslint-disable-next-line no-control-regex -- control characters cannot stand in a file name
  const replaced = name
    .replace(/[\\/:*?"<>|\u0000-\u001f]/g, '_')
    .replace(/[. ]+$/, '')
    .trim();
  if (refusedNames.has(replaced) || replaced.includes('..')) return '';
  return replaced;
}

/** "Untitled", then "Untitled-01" to "Untitled-99": the first whose folder is free, or null. */
export async function suggestProjectName(
  location: string,
  exists: (path: string) => Promise<boolean>,
): Promise<string | null> {
  const candidates = [
    untitledName,
    ...Array.from({ length: 99 }, (_, i) => `${untitledName}-${String(i + 1).padStart(2, '0')}`),
  ];
  for (const candidate of candidates) {
    const taken = await exists(joinPath(location, candidate)).catch(() => false);
    if (!taken) return candidate;
  }
  return null;
}

/** Local time as "2024/05/01 09:30". */
export function formatRecentDate(ms: number): string {
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}/${two(d.getMonth() + 1)}/${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
