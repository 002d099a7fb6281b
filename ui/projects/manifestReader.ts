// Reading a manifest: the one place where stored project data enters the editor, so every
// member is checked here and anything doubtful takes its default or is left out.

import { t, textsReady } from '../i18n/language';
import { textNamespaces } from '../i18n/texts';
import {
  aspectRatios,
  isLoadableId,
  normalizeFps,
  normalizeResolutionK,
  sortCuts,
  type AspectRatio,
  type Cut,
  type CutStatus,
  type Layer,
  type Page,
  type Project,
} from '../model/records';
import type { AudioTrack, InOut, Marker } from '../model/timelineRecords';
import { toDataUrl } from './fileTypes';
import { layerKey, legacyLayerPath } from './manifest';
import { pathKey } from './paths';

/** Why a manifest cannot be opened; each names a text under "app.file.". */
export type FileErrorKey = 'broken' | 'newer' | 'notV3' | 'noPages';

/** The UI text of "app.file." and the key; the Japanese table's text while the translation is not set up. */
export function fileErrorText(key: FileErrorKey): string {
  return textsReady() ? t(`app.file.${key}`) : textNamespaces.app.ja.file[key];
}

/** A manifest that cannot be opened; the message is the text shown to the user. */
export class ManifestError extends Error {
  readonly code: FileErrorKey;

  constructor(code: FileErrorKey) {
    super(fileErrorText(code));
    this.name = 'ManifestError';
    this.code = code;
  }
}

type Json = Record<string, unknown>;

function isObject(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function isNonNegative(value: unknown): value is number {
  return isNumber(value) && value >= 0;
}

function parseJsonObject(json: string): Json | null {
  try {
    const value: unknown = JSON.parse(json);
    return isObject(value) ? value : null;
  } catch {
    return null;
  }
}

const manifestAspectRatios: readonly AspectRatio[] = aspectRatios;
const cutStatuses: readonly CutStatus[] = ['TODO', 'WIP', 'OK'];
const cutTextFields = ['scene', 'take', 'action', 'dialogue', 'sound', 'notes'] as const;
const cutNumberFields = ['start', 'end', 'durationSec', 'still'] as const;
const refOpacities = [100, 50, 20, 0];
const refNameLimit = 200;

function readPages(sheet: unknown): Page[] {
  if (!isObject(sheet) || !Array.isArray(sheet.pages) || sheet.pages.length === 0) {
    throw new ManifestError('noPages');
  }
  const pageIds = new Set<string>();
  return sheet.pages.map((page: unknown, index): Page => {
    if (!isObject(page) || !isLoadableId(page.id) || pageIds.has(page.id)) throw new ManifestError('broken');
    if (!Array.isArray(page.layers) || page.layers.length === 0) throw new ManifestError('broken');
    pageIds.add(page.id);
    const layerIds = new Set<string>();
    const layers = page.layers.map((layer: unknown, position): Layer => {
      if (!isObject(layer) || !isLoadableId(layer.id) || layerIds.has(layer.id))
        throw new ManifestError('broken');
      layerIds.add(layer.id);
      return {
        id: layer.id,
        // Stored projects travel between languages, so the fallback name is never translated.
        name: typeof layer.name === 'string' ? layer.name : `Layer ${position + 1}`,
        visible: layer.visible !== false,
        opacity: isNumber(layer.opacity) ? Math.min(100, Math.max(0, layer.opacity)) : 100,
      };
    });
    return { id: page.id, index, layers };
  });
}

function readCuts(stored: unknown, pages: readonly Page[]): Cut[] {
  if (!Array.isArray(stored)) return [];
  const pageIds = new Set(pages.map((page) => page.id));
  const cutIds = new Set<string>();
  const slots = new Set<string>();
  const cuts: Cut[] = [];
  for (const item of stored) {
    if (!isObject(item) || !isLoadableId(item.id) || cutIds.has(item.id)) continue;
    if (typeof item.pageId !== 'string' || !pageIds.has(item.pageId)) continue;
    const row = item.row;
    if (!Number.isInteger(row) || (row as number) < 0 || (row as number) > 4) continue;
    const slot = `${item.pageId}:${row}`;
    if (slots.has(slot)) continue;
    cutIds.add(item.id);
    slots.add(slot);
    const cut: Cut = {
      id: item.id,
      pageId: item.pageId,
      row: row as number,
      status: cutStatuses.find((s) => s === item.status) ?? 'TODO',
      origin: item.origin === 'marker' ? 'marker' : 'manual',
    };
    for (const field of cutTextFields) {
      const value = item[field];
      if (typeof value === 'string') cut[field] = value;
    }
    for (const field of cutNumberFields) {
      const value = item[field];
      if (isNonNegative(value)) cut[field] = value;
    }
    if (cut.start === undefined || cut.end === undefined || cut.end < cut.start) {
      delete cut.start;
      delete cut.end;
    }
    if (typeof item.refImage === 'string' && item.refImage !== '' && !item.refImage.includes('..')) {
      cut.refImage = item.refImage;
    }
    if (typeof item.refOpacity === 'number' && refOpacities.includes(item.refOpacity))
      cut.refOpacity = item.refOpacity;
    const refName = item.refName;
    if (
      typeof refName === 'string' &&
      refName !== '' &&
      refName.length <= refNameLimit &&
      !/[/\\]/.test(refName)
    ) {
      cut.refName = refName;
    }
    if (typeof item.sourceMarkerId === 'string') cut.sourceMarkerId = item.sourceMarkerId;
    cuts.push(cut);
  }
  return cuts;
}

// Gains are kept to hundredths of a dB; rounding the decimal value (not its binary neighbour)
// keeps 1.005 at 1.01.
function roundGain(db: number): number {
  const clamped = Math.min(24, Math.max(-24, db));
  return Math.round(Number((clamped * 100).toPrecision(12))) / 100 || 0;
}

function readAudioTracks(stored: unknown): AudioTrack[] {
  if (!Array.isArray(stored)) return [];
  const tracks: AudioTrack[] = [];
  for (const item of stored) {
    if (!isObject(item) || !isLoadableId(item.id) || typeof item.fileName !== 'string') continue;
    const track: AudioTrack = {
      id: item.id,
      fileName: item.fileName,
      durationSec: isNonNegative(item.durationSec) ? item.durationSec : 0,
    };
    if (typeof item.relPath === 'string') track.relPath = item.relPath;
    if (isNumber(item.sampleRate)) track.sampleRate = item.sampleRate;
    if (isNumber(item.channels)) track.channels = item.channels;
    if (item.muted === true) track.muted = true;
    if (isNumber(item.gainDb) && item.gainDb !== 0) {
      const gain = roundGain(item.gainDb);
      if (gain !== 0) track.gainDb = gain;
    }
    tracks.push(track);
  }
  return tracks;
}

function readMarkers(stored: unknown): Marker[] {
  if (!Array.isArray(stored)) return [];
  const markers: Marker[] = [];
  for (const item of stored) {
    if (!isObject(item) || typeof item.id !== 'string' || !isNonNegative(item.timeSec)) continue;
    const marker: Marker = { id: item.id, timeSec: item.timeSec };
    if (typeof item.label === 'string') marker.label = item.label;
    markers.push(marker);
  }
  return markers;
}

function readInOut(stored: unknown): InOut | undefined {
  if (!isObject(stored)) return undefined;
  const inSec = isNonNegative(stored.inSec) ? stored.inSec : undefined;
  const outSec = isNumber(stored.outSec) && stored.outSec > 0 ? stored.outSec : undefined;
  if (inSec === undefined && outSec === undefined) return undefined;
  if (inSec !== undefined && outSec !== undefined && outSec <= inSec) return undefined;
  const range: InOut = {};
  if (inSec !== undefined) range.inSec = inSec;
  if (outSec !== undefined) range.outSec = outSec;
  return range;
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/**
 * The project a manifest describes, normalised for the editor; reference pictures stay paths
 * and cuts stay in stored order. Fails with a `ManifestError` when the text cannot be opened.
 */
export function parseManifest(json: string): Project {
  const root = parseJsonObject(json);
  if (!root) throw new ManifestError('broken');
  const version = root.formatVersion;
  if (typeof version === 'number' && version > 4) throw new ManifestError('newer');
  if (version !== 3 && version !== 4) throw new ManifestError('notV3');
  const pages = readPages(root.sheet);
  const cuts = readCuts(root.cuts, pages);
  const audioTracks = readAudioTracks(root.audioTracks);
  const markers = readMarkers(root.markers);
  const inOut = readInOut(root.inOut);
  const creatorName = nonEmptyText(root.creatorName);
  const machineName = nonEmptyText(root.machineName);
  return {
    formatVersion: 3,
    templateVersion: 1,
    resolutionK: normalizeResolutionK(root.resolutionK),
    name: typeof root.name === 'string' && /\S/.test(root.name) ? root.name : 'Untitled',
    fps: normalizeFps(root.fps),
    aspectRatio: manifestAspectRatios.find((r) => r === root.aspectRatio) ?? '16:9',
    ...(creatorName !== undefined ? { creatorName } : {}),
    ...(machineName !== undefined ? { machineName } : {}),
    sheet: { template: 'jp5', pages },
    cuts,
    ...(audioTracks.length > 0 ? { audioTracks } : {}),
    ...(markers.length > 0 ? { markers } : {}),
    ...(inOut ? { inOut } : {}),
    showSound: root.showSound === true,
    createdAt: typeof root.createdAt === 'string' ? root.createdAt : new Date().toISOString(),
  };
}

const layerKeyPattern = /^[A-Za-z0-9_-]{1,80}\/[A-Za-z0-9_-]{1,80}$/;
const layerFilePattern = /^pages\/[A-Za-z0-9_-]{1,80}\/[A-Za-z0-9_.-]{1,120}\.png$/i;

/** The valid entries of the manifest's picture table; null for a manifest without one (the old format). */
export function readLayerFiles(json: string): Map<string, string> | null {
  const root = parseJsonObject(json);
  if (!root || !isObject(root.layerFiles)) return null;
  const files = new Map<string, string>();
  for (const [key, path] of Object.entries(root.layerFiles)) {
    if (!layerKeyPattern.test(key) || typeof path !== 'string' || path.includes('..')) continue;
    if (layerFilePattern.test(path)) files.set(key, path);
  }
  return files;
}

/**
 * Where each layer's picture lies: the picture table's entry, or for the old format the fixed
 * path when `exists` (asked with the path's key) confirms it. Null means a blank layer.
 */
export function layerFileResolver(
  json: string,
  exists: (pathKey: string) => boolean,
): (pageId: string, layerId: string) => string | null {
  const files = readLayerFiles(json);
  if (files) return (pageId, layerId) => files.get(layerKey(pageId, layerId)) ?? null;
  return (pageId, layerId) => {
    const path = legacyLayerPath(pageId, layerId);
    return exists(pathKey(path)) ? path : null;
  };
}

/** Reads one project file as Base64; null when it cannot be read. */
export type Base64Reader = (path: string) => Promise<string | null> | string | null;

/**
 * The project ready for the editor: reference pictures read one after another and turned into
 * data URLs (an unreadable one is dropped from its cut), cuts in cut order.
 */
export async function decodeProject(json: string, readBase64: Base64Reader): Promise<Project> {
  const project = parseManifest(json);
  const cuts: Cut[] = [];
  for (const cut of project.cuts) {
    if (cut.refImage === undefined) {
      cuts.push(cut);
      continue;
    }
    const data = await readBase64(cut.refImage);
    if (data === null) {
      const { refImage: _unreadable, ...rest } = cut;
      cuts.push(rest);
    } else {
      cuts.push({ ...cut, refImage: toDataUrl(cut.refImage, data) });
    }
  }
  return { ...project, cuts: sortCuts(cuts, project.sheet.pages) };
}
