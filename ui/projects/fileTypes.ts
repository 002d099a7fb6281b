// The kinds of files a project folder holds besides its manifest: sound by extension and
// reference pictures by media type, and the data URLs that carry pictures in memory.

/** Extensions (lower case, no dot) that a stored sound file may have; the host accepts the same ones. */
export const audioExtensions: ReadonlySet<string> = new Set([
  'au',
  'mp3',
  'wav',
  'm4a',
  'm4b',
  'aac',
  'ogg',
  'oga',
  'aif',
  'wma',
  'mp4',
  'm4v',
  'mov',
  'caf',
  'mka',
  'mkv',
  '3gp',
  '3g2',
  'amr',
  'snd',
  'mp2',
  'mpg',
  'ac3',
  'bin',
  'wave',
  'opus',
  'flac',
  'aiff',
  'aifc',
  'webm',
  'weba',
  'mpga',
  'mpeg',
]);

const extByMime: Readonly<Record<string, string>> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/webp': 'webp',
  'image/gif': 'gif',
  'image/bmp': 'bmp',
};

const mimeByExt: Readonly<Record<string, string>> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
  bmp: 'image/bmp',
};

/** The extension a reference picture of that media type is stored with; "png" for any other type. */
export function imageExtByMime(mime: string): string {
  return Object.hasOwn(extByMime, mime.toLowerCase()) ? extByMime[mime.toLowerCase()] : 'png';
}

/** The media type a stored picture of that extension is read as; "image/png" for any other extension. */
export function mimeByImageExt(ext: string): string {
  return Object.hasOwn(mimeByExt, ext.toLowerCase()) ? mimeByExt[ext.toLowerCase()] : 'image/png';
}

/** The parts of a Base64 data URL. */
export interface DataUrlParts {
  mime: string;
  base64: string;
}

/** Media type (lower case) and Base64 data of "data:<type>;base64,<data>"; null for any other text. */
export function parseDataUrl(url: string): DataUrlParts | null {
  const match = /^data:([^;,]+);base64,(.*)$/is.exec(url);
  return match ? { mime: match[1].toLowerCase(), base64: match[2] } : null;
}

/** The data URL of a stored picture, typed by the extension after the path's last ".". */
export function toDataUrl(path: string, base64: string): string {
  const dot = path.lastIndexOf('.');
  const ext = dot < 0 ? '' : path.slice(dot + 1);
  return `data:${mimeByImageExt(ext)};base64,${base64}`;
}
