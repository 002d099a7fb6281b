// Project folders written straight to disk for end-to-end tests and benchmarks: K=8 pages
// whose layers are palette PNGs with a band of ink through each picture cell, optional cuts
// and sound, and the manifest naming them.

import { mkdirSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

export const PAGE_PX = { w: 4762, h: 6735 };

// PNG with a two-colour palette (transparent, black): small to make, a full page to decode.
function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k += 1) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}
function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const out = Buffer.alloc(8 + data.length + 4);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc32(body), 8 + data.length);
  return out;
}
export function inkedLayerPng(seed, ink) {
  const { w, h } = PAGE_PX;
  const raw = Buffer.alloc((w + 1) * h);
  // A band of ink through each picture cell, shifted per layer, plus a diagonal stroke.
  for (let row = 0; row < 5; row += 1) {
    const top = 900 + row * 1140 + (seed % 16) * 23;
    for (let y = top; y < top + 24; y += 1) raw.fill(1, y * (w + 1) + 1 + 400, y * (w + 1) + 1 + 2600);
  }
  for (let y = 0; y < h; y += 1) raw[y * (w + 1) + 1 + ((y + seed * 97) % w)] = 1;
  return pngFile(w, h, 3, raw, [
    chunk('PLTE', Buffer.from([0, 0, 0, ...ink])),
    chunk('tRNS', Buffer.from([0, 255])),
  ]);
}

/** An 8-bit PNG of colour type `colour` from its filtered scanlines `raw`, with `extra` chunks before the data. */
function pngFile(w, h, colour, raw, extra = []) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8;
  header[9] = colour;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    ...extra,
    chunk('IDAT', deflateSync(raw, { level: 1 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/**
 * A page-size RGBA PNG, clear but for `area`, where colours and alpha vary from pixel to pixel
 * over every alpha level: the partly transparent ink of soft brushes.
 */
export function softLayerPng(area) {
  const { w, h } = PAGE_PX;
  const stride = 1 + w * 4;
  const raw = Buffer.alloc(stride * h);
  for (let y = area.y; y < area.y + area.h; y += 1) {
    for (let x = area.x; x < area.x + area.w; x += 1) {
      const n = Math.imul(x + 1, 0x9e3779b1) ^ Math.imul(y + 1, 0x85ebca6b);
      const at = y * stride + 1 + x * 4;
      raw[at] = n & 0xff;
      raw[at + 1] = (n >>> 8) & 0xff;
      raw[at + 2] = (n >>> 16) & 0xff;
      raw[at + 3] = (x - area.x + (y - area.y) * 7) & 0xff;
    }
  }
  return pngFile(w, h, 6, raw);
}

/** A WAV file of `seconds` of a quiet 440 Hz tone, 48 kHz mono 16-bit. */
export function toneWav(seconds = 1) {
  const rate = 48000;
  const samples = Math.round(rate * seconds);
  const bytes = Buffer.alloc(44 + samples * 2);
  bytes.write('RIFF', 0, 'latin1');
  bytes.writeUInt32LE(36 + samples * 2, 4);
  bytes.write('WAVEfmt ', 8, 'latin1');
  bytes.writeUInt32LE(16, 16);
  bytes.writeUInt16LE(1, 20);
  bytes.writeUInt16LE(1, 22);
  bytes.writeUInt32LE(rate, 24);
  bytes.writeUInt32LE(rate * 2, 28);
  bytes.writeUInt16LE(2, 32);
  bytes.writeUInt16LE(16, 34);
  bytes.write('data', 36, 'latin1');
  bytes.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1)
    bytes.writeInt16LE(Math.round(3000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return bytes;
}

/**
 * Writes a project of `pages` pages with `layers` inked layers each; with `cuts`, every row of
 * every page gets a cut of `cutFrames` frames; with `sound`, a WAV file of that name becomes
 * its sound track; with `picture(page, layer)`, a layer's PNG bytes come from it instead. Answers
 * the manifest's path.
 */
export function writeProject(
  dir,
  name,
  ink,
  { pages = 20, layers = 4, cuts = false, cutFrames = 24, sound = null, picture = null } = {},
) {
  const pageList = [];
  const layerFiles = {};
  for (let p = 0; p < pages; p += 1) {
    const pageId = `page-${String(p + 1).padStart(2, '0')}`;
    const layerList = [];
    mkdirSync(join(dir, 'Pages', pageId), { recursive: true });
    for (let l = 0; l < layers; l += 1) {
      const layerId = `layer-${l + 1}`;
      const bytes = picture?.(p, l) ?? inkedLayerPng(p * layers + l, ink);
      const hex = createHash('sha256').update(bytes).digest('hex').slice(0, 16);
      const rel = `Pages/${pageId}/${layerId}-${hex}.png`;
      writeFileSync(join(dir, rel), bytes);
      layerFiles[`${pageId}/${layerId}`] = rel;
      layerList.push({ id: layerId, name: `Layer ${l + 1}`, visible: true, opacity: 100 });
    }
    pageList.push({ id: pageId, index: p, layers: layerList });
  }
  const manifest = {
    formatVersion: 4,
    templateVersion: 1,
    resolutionK: 8,
    name,
    fps: 24,
    aspectRatio: '16:9',
    sheet: { template: 'jp5', pages: pageList },
    cuts: cuts
      ? pageList.flatMap((page) =>
          [0, 1, 2, 3, 4].map((row) => ({
            id: `cut-${page.index}-${row}`,
            pageId: page.id,
            row,
            status: 'TODO',
            origin: 'manual',
            start: (page.index * 5 + row) * cutFrames,
            end: (page.index * 5 + row + 1) * cutFrames - 1,
          })),
        )
      : [],
    ...(sound
      ? {
          audioTracks: [
            {
              id: 'track-1',
              fileName: sound,
              durationSec: 1,
              relPath: `Audio/${sound}`,
              sampleRate: 48000,
              channels: 1,
            },
          ],
        }
      : {}),
    showSound: false,
    createdAt: new Date().toISOString(),
    layerFiles,
  };
  if (sound) {
    mkdirSync(join(dir, 'Audio'), { recursive: true });
    writeFileSync(join(dir, 'Audio', sound), toneWav(1));
  }
  const file = join(dir, `${name}.tspl`);
  writeFileSync(file, JSON.stringify(manifest, null, 2));
  return file;
}
