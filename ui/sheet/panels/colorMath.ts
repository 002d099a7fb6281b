// Colour conversions and the small calculations of the colour picker: hue/saturation/value
// against "#rrggbb" text, channel fields, the pad and the panel's place in the window.

import { parseHexColor, type Rgb } from '../floodFill';

/** A colour as the picker holds it: hue 0..360, saturation and value 0..1. */
export interface Hsv {
  h: number;
  s: number;
  v: number;
}

/** Size of the saturation/value pad in px. */
export const padSize = { w: 200, h: 140 } as const;
/** Size of the picker panel in px. */
export const pickerSize = { w: 224, h: 236 } as const;
/** Least distance kept between the panel and the window's edges. */
export const pickerEdgeGap = 4;

/** Channels 0..255 of a colour given as hue, saturation and value. */
export function hsvToRgb({ h, s, v }: Hsv): Rgb {
  const c = v * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = v - c;
  let rgb: [number, number, number];
  if (h < 60) rgb = [c, x, 0];
  else if (h < 120) rgb = [x, c, 0];
  else if (h < 180) rgb = [0, c, x];
  else if (h < 240) rgb = [0, x, c];
  else if (h < 300) rgb = [x, 0, c];
  else rgb = [c, 0, x];
  const [r, g, b] = rgb.map((ch) => Math.round((ch + m) * 255));
  return { r, g, b };
}

/** Hue, saturation and value of channels 0..255. */
export function rgbToHsv({ r, g, b }: Rgb): Hsv {
  const [rr, gg, bb] = [r / 255, g / 255, b / 255];
  const max = Math.max(rr, gg, bb);
  const min = Math.min(rr, gg, bb);
  const d = max - min;
  let h = 0;
  if (d !== 0) {
    if (max === rr) h = 60 * (((gg - bb) / d) % 6);
    else if (max === gg) h = 60 * ((bb - rr) / d + 2);
    else h = 60 * ((rr - gg) / d + 4);
  }
  if (h < 0) h += 360;
  return { h, s: max === 0 ? 0 : d / max, v: max };
}

function channelHex(ch: number): string {
  return Math.min(255, Math.max(0, Math.round(ch)))
    .toString(16)
    .padStart(2, '0');
}

/** "#" and six lower-case hexadecimal digits; channels are rounded and clamped first. */
export function rgbToHex({ r, g, b }: Rgb): string {
  return `#${channelHex(r)}${channelHex(g)}${channelHex(b)}`;
}

/** The picker state of a colour text; black when the text is unreadable. */
export function hexToHsv(text: string): Hsv {
  return rgbToHsv(parseHexColor(text) ?? { r: 0, g: 0, b: 0 });
}

/** The colour text of a picker state. */
export function hsvToHex(hsv: Hsv): string {
  return rgbToHex(hsvToRgb(hsv));
}

/** The HEX field accepts exactly "#" and six hexadecimal digits; the answer is lower case, or null. */
export function readHexField(text: string): string | null {
  return /^#[0-9a-fA-F]{6}$/.test(text) ? text.toLowerCase() : null;
}

/** An R, G or B field's text as a channel: rounded, clamped to 0..255, unreadable as 0. */
export function readChannelField(text: string): number {
  const n = Number(text);
  if (text.trim() === '' || !Number.isFinite(n)) return 0;
  return Math.min(255, Math.max(0, Math.round(n)));
}

/** The state with one channel replaced. */
export function withChannel(hsv: Hsv, channel: keyof Rgb, value: number): Hsv {
  return rgbToHsv({ ...hsvToRgb(hsv), [channel]: value });
}

/** Saturation and value at a point of the pad (px from its top-left), both clamped to 0..1. */
export function padPointToSv(x: number, y: number): { s: number; v: number } {
  const clamp = (n: number) => Math.min(1, Math.max(0, n));
  return { s: clamp(x / padSize.w), v: 1 - clamp(y / padSize.h) };
}

/** The panel's top-left: the anchor kept 4 px inside a window of that size. */
export function pickerPosition(
  anchor: { x: number; y: number },
  win: { w: number; h: number },
): { left: number; top: number } {
  const place = (a: number, size: number, room: number) =>
    Math.max(pickerEdgeGap, Math.min(a, room - size - pickerEdgeGap));
  return { left: place(anchor.x, pickerSize.w, win.w), top: place(anchor.y, pickerSize.h, win.h) };
}
