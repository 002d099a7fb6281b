// Writing a project's manifest: the project record as indented JSON, its reference pictures
// turned into file paths, and the table naming every drawn layer's picture file.

import type { Cut, Project } from '../model/records';
import { safeFileStem, uniqueRelPath } from './fileNames';
import { imageExtByMime, parseDataUrl } from './fileTypes';

export { projectExtension } from './paths';

/** The format version every written manifest carries. */
export const manifestVersion = 4;

/** One reference picture that the writer's caller must store before the manifest names it. */
export interface RefFile {
  /** The proposed path: "Refs/", stem, maybe " (n)", ".", extension. */
  relPath: string;
  /** The picture's bytes in Base64, as they stand in the data URL. */
  base64: string;
  cutId: string;
}

/** What the caller of the writer knows of the stored files. */
export interface ManifestOptions {
  /** Layer key to the stored picture's path, in page and layer order. */
  layerFiles: ReadonlyMap<string, string>;
  /** Cut id to the path the host stored its reference picture under. */
  refs?: ReadonlyMap<string, string>;
}

/** The manifest text and the reference pictures it names. */
export interface SerializedManifest {
  json: string;
  refFiles: RefFile[];
}

// Members are written in one fixed order whatever order editing gave the record, so that the
// same project always gives the same text and a manifest read back writes out unchanged.
const projectOrder = [
  'formatVersion',
  'templateVersion',
  'resolutionK',
  'name',
  'fps',
  'aspectRatio',
  'creatorName',
  'machineName',
  'sheet',
  'cuts',
  'audioTracks',
  'markers',
  'inOut',
  'showSound',
  'createdAt',
];
const sheetOrder = ['template', 'pages'];
const pageOrder = ['id', 'index', 'layers'];
const layerOrder = ['id', 'name', 'visible', 'opacity'];
const cutOrder = [
  'id',
  'pageId',
  'row',
  'status',
  'origin',
  'scene',
  'take',
  'action',
  'dialogue',
  'sound',
  'notes',
  'start',
  'end',
  'durationSec',
  'still',
  'refImage',
  'refOpacity',
  'refName',
  'sourceMarkerId',
];
const trackOrder = ['id', 'fileName', 'durationSec', 'relPath', 'sampleRate', 'channels', 'muted', 'gainDb'];
const markerOrder = ['id', 'timeSec', 'label'];
const inOutOrder = ['inSec', 'outSec'];

type JsonRecord = Record<string, unknown>;

// The members named in `order` first, in that order, then any others as the record holds them.
function ordered(record: object, order: readonly string[]): JsonRecord {
  const source = record as JsonRecord;
  const out: JsonRecord = {};
  for (const key of order) if (source[key] !== undefined) out[key] = source[key];
  for (const [key, value] of Object.entries(source)) if (!(key in out)) out[key] = value;
  return out;
}

/** The key of a layer in the picture table: page id, "/", layer id. */
export function layerKey(pageId: string, layerId: string): string {
  return `${pageId}/${layerId}`;
}

/** Where the old format keeps a layer's picture. */
export function legacyLayerPath(pageId: string, layerId: string): string {
  return `Pages/${pageId}/${layerId}.png`;
}

/**
 * The manifest of a project. With options the text is the current format with the picture
 * table last; without, the record keeps its own version and only `refFiles` is of use.
 */
export function serializeManifest(project: Project, options?: ManifestOptions): SerializedManifest {
  const taken = new Set<string>();
  const refFiles: RefFile[] = [];
  const cuts = project.cuts.map((cut): Cut => {
    if (cut.refImage === undefined) return cut;
    const data = parseDataUrl(cut.refImage);
    if (!data) {
      const { refImage: _dropped, ...rest } = cut;
      return rest;
    }
    const stem = safeFileStem(cut.refName ?? '', `${cut.id}_ref`);
    const relPath = uniqueRelPath('Refs', stem, imageExtByMime(data.mime), taken);
    refFiles.push({ relPath, base64: data.base64, cutId: cut.id });
    return { ...cut, refImage: options?.refs?.get(cut.id) ?? relPath };
  });
  const pages = project.sheet.pages.map((page, index) =>
    ordered({ ...page, index, layers: page.layers.map((layer) => ordered(layer, layerOrder)) }, pageOrder),
  );
  const record = ordered(
    {
      ...project,
      ...(options ? { formatVersion: manifestVersion } : {}),
      sheet: ordered({ ...project.sheet, pages }, sheetOrder),
      cuts: cuts.map((cut) => ordered(cut, cutOrder)),
      audioTracks: project.audioTracks?.map((track) => ordered(track, trackOrder)),
      markers: project.markers?.map((marker) => ordered(marker, markerOrder)),
      inOut: project.inOut && ordered(project.inOut, inOutOrder),
    },
    projectOrder,
  );
  if (options) record.layerFiles = Object.fromEntries(options.layerFiles);
  return { json: JSON.stringify(record, null, 2), refFiles };
}
