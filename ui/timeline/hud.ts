// The monitor's head-up display texts: the time code with the frame count, the rate, the
// project and cut, and today's date with the weekday of the UI language.

import { hudTimecode } from './timeFormat';
import { videoCutLabel } from './videoCut';

/** Year-month-day and the weekday's short name from the comma-separated list (0 = Sunday). */
export function hudDateText(date: Date, days: string): string {
  const ymd = `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
  return `${ymd} ${days.split(',')[date.getDay()] ?? ''}`;
}

/** What the HUD shows. */
export interface HudData {
  show: boolean;
  projectName: string;
  fps: number;
  sec: number;
  creatorName?: string;
  machineName?: string;
}

/** The four items of the top bar and the three of the bottom bar. */
export function hudItems(
  hud: HudData,
  cutNo: number | null,
  cutText: (no: string) => string,
  date: string,
): { top: string[]; bottom: string[] } {
  const frame = Math.round(hud.sec * hud.fps);
  const project =
    cutNo === null ? hud.projectName : `${hud.projectName} \u2502 ${cutText(videoCutLabel(cutNo).slice(3))}`;
  return {
    top: [
      `TC/Fm: ${hudTimecode(hud.sec, hud.fps)}/${String(frame).padStart(6, '0')}`,
      `${Math.round(hud.fps)}fps`,
      project,
      date,
    ],
    bottom: ['', hud.creatorName ?? '', hud.machineName ?? ''],
  };
}
