import { describe, expect, it } from 'vitest';
import { canvasToPngBlob, context2d, createCanvas } from './canvas';
import { decodePngInto, engineLevels } from './pngDecode';
import { pixelWorkers } from './pixelWorkers';

// PNG files of every kind, made here byte by byte so that each filter, bit depth and colour
// type is certain to be in them.

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function chunk(type: string, body: Uint8Array, brokenCrc = false): Uint8Array {
  const out = new Uint8Array(12 + body.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, body.length);
  for (let i = 0; i < 4; i += 1) out[4 + i] = type.charCodeAt(i);
  out.set(body, 8);
  let c = ~0;
  for (let i = 4; i < 8 + body.length; i += 1) c = crcTable[(c ^ out[i]) & 0xff] ^ (c >>> 8);
  view.setUint32(8 + body.length, (~c >>> 0) ^ (brokenCrc ? 1 : 0));
  return out;
}

async function deflate(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([bytes as BlobPart]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// Filters one scanline of raw bytes with `filter`, the line above being `above`.
function filterRow(filter: number, raw: Uint8Array, above: Uint8Array, step: number): Uint8Array {
  const out = new Uint8Array(raw.length + 1);
  out[0] = filter;
  for (let i = 0; i < raw.length; i += 1) {
    const a = i >= step ? raw[i - step] : 0;
    const b = above[i];
    const c = i >= step ? above[i - step] : 0;
    const pa = Math.abs(b - c);
    const pb = Math.abs(a - c);
    const pc = Math.abs(a + b - 2 * c);
    const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
    out[i + 1] = (raw[i] - predict) & 0xff;
  }
  return out;
}

interface PngSpec {
  w: number;
  h: number;
  colour: number;
  depth: number;
  interlaced?: boolean;
  plte?: number[];
  trns?: number[];
  extra?: Uint8Array[];
  // Scanline bytes (without filter bytes) of row y.
  row(y: number, bytes: number): Uint8Array<ArrayBuffer>;
  // The filter of row y (default: y % 5).
  filter?: (y: number) => number;
  // The length of each data chunk (default: the data in two chunks).
  idatBytes?: number;
  truncate?: boolean;
  brokenCrc?: boolean;
}

async function makePng(spec: PngSpec): Promise<Blob> {
  const channels = [1, 0, 3, 1, 2, 0, 4][spec.colour];
  const bits = channels * spec.depth;
  const step = Math.max(1, bits >> 3);
  const lines: Uint8Array[] = [];
  if (spec.interlaced) {
    // Adam7, each pass unfiltered: pixels are whole bytes in the kinds made interlaced here.
    const passes = [
      [0, 0, 8, 8],
      [4, 0, 8, 8],
      [0, 4, 4, 8],
      [2, 0, 4, 4],
      [0, 2, 2, 4],
      [1, 0, 2, 2],
      [0, 1, 1, 2],
    ];
    const full = Array.from({ length: spec.h }, (_, y) => spec.row(y, Math.ceil((spec.w * bits) / 8)));
    for (const [x0, y0, dx, dy] of passes) {
      for (let y = y0; y < spec.h; y += dy) {
        const line = [0];
        for (let x = x0; x < spec.w; x += dx) line.push(...full[y].subarray(x * step, (x + 1) * step));
        if (line.length > 1) lines.push(Uint8Array.from(line));
      }
    }
  } else {
    const bytes = Math.ceil((spec.w * bits) / 8);
    let above: Uint8Array = new Uint8Array(bytes);
    for (let y = 0; y < spec.h; y += 1) {
      const raw = spec.row(y, bytes);
      lines.push(filterRow(spec.filter?.(y) ?? y % 5, raw, above, step));
      above = raw;
    }
  }
  const raw = new Uint8Array(lines.reduce((n, l) => n + l.length, 0));
  lines.reduce((at, l) => (raw.set(l, at), at + l.length), 0);
  let idat = await deflate(raw);
  if (spec.truncate) idat = idat.subarray(0, idat.length >> 1);
  const header = new Uint8Array(13);
  new DataView(header.buffer).setUint32(0, spec.w);
  new DataView(header.buffer).setUint32(4, spec.h);
  header.set([spec.depth, spec.colour, 0, 0, spec.interlaced ? 1 : 0], 8);
  const parts = [
    new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    ...(spec.extra ?? []),
    ...(spec.plte ? [chunk('PLTE', Uint8Array.from(spec.plte))] : []),
    ...(spec.trns ? [chunk('tRNS', Uint8Array.from(spec.trns))] : []),
    // Split in two, as encoders split long data, or in chunks of `idatBytes`.
    ...(spec.idatBytes
      ? Array.from({ length: Math.ceil(idat.length / spec.idatBytes) }, (_, i) =>
          chunk('IDAT', idat.subarray(i * spec.idatBytes!, (i + 1) * spec.idatBytes!)),
        )
      : [
          chunk('IDAT', idat.subarray(0, idat.length >> 1), spec.brokenCrc),
          chunk('IDAT', idat.subarray(idat.length >> 1)),
        ]),
    chunk('IEND', new Uint8Array(0)),
  ];
  return new Blob(parts as BlobPart[], { type: 'image/png' });
}

// Bytes that vary from pixel to pixel and row to row, so that every filter has work to do.
const noise = (y: number, bytes: number) =>
  Uint8Array.from({ length: bytes }, (_, i) => {
    const n = Math.imul(i + 1, 0x9e3779b1) ^ Math.imul(y + 7, 0x85ebca6b);
    // A few flat runs among the noise, where the filters' predictions tie.
    return i % 11 < 3 ? y * 16 : (n ^ (n >>> 15)) & 0xff;
  });
// Palette indices within `count`, packed `depth` bits each.
const indices = (count: number, depth: number, w: number) => (y: number, bytes: number) => {
  const out = new Uint8Array(bytes);
  for (let x = 0; x < w; x += 1) {
    const v = (x * 7 + y * 3) % count;
    out[(x * depth) >> 3] |= v << (8 - depth - ((x * depth) & 7));
  }
  return out;
};
// RGBA runs of five pixels: clear, clear with a colour, flat opaque ink, flat half-transparent
// ink and noise, shifted from row to row, so that neighbours agree in places and differ in others.
const inkRuns = (y: number, bytes: number) => {
  const out = noise(y, bytes);
  const runs = [
    [0, 0, 0, 0],
    [9, 8, 7, 0],
    [10, 20, 30, 255],
    [200, 100, 50, 77],
  ];
  for (let x = 0; x < bytes / 4; x += 1) {
    const run = runs[Math.floor((x + y * 3) / 5) % 5];
    if (run) out.set(run, x * 4);
  }
  return out;
};
const palette = (n: number) => Array.from({ length: n * 3 }, (_, i) => (i * 53 + 17) & 0xff);

// The engine's own decode of the picture, drawn into a canvas and read back: the pixels a
// layer was filled with before the own decoder, byte for byte.
async function engineDecode(image: Blob): Promise<{ w: number; h: number; data: Uint8ClampedArray }> {
  const bitmap = await createImageBitmap(image);
  const canvas = createCanvas(bitmap.width, bitmap.height);
  context2d(canvas).drawImage(bitmap, 0, 0);
  bitmap.close();
  return {
    w: canvas.width,
    h: canvas.height,
    data: context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data,
  };
}

async function expectSameAsEngine(image: Blob, own: { w: number; h: number; data: ArrayBuffer }) {
  const engine = await engineDecode(image);
  expect([own.w, own.h]).toEqual([engine.w, engine.h]);
  const ours = new Uint8ClampedArray(own.data);
  const differing = ours.findIndex((v, i) => v !== engine.data[i]);
  expect(differing, `first differing byte ${differing}`).toBe(-1);
}

const decodedKinds: [string, PngSpec][] = [
  ['RGBA, semi-transparent, filters 0-4', { w: 37, h: 23, colour: 6, depth: 8, row: noise }],
  ...[1, 2, 3, 4].map((first): [string, PngSpec] => [
    `RGBA, filter ${first} on the first row`,
    { w: 23, h: 9, colour: 6, depth: 8, row: noise, filter: (y) => (y + first) % 5 },
  ]),
  ['RGBA, runs of clear, flat and soft ink', { w: 61, h: 25, colour: 6, depth: 8, row: inkRuns }],
  [
    'RGBA, longer than a piece of the inflater’s input, in small data chunks',
    { w: 160, h: 120, colour: 6, depth: 8, row: noise, idatBytes: 5000 },
  ],
  ['RGBA, in data chunks of a few bytes', { w: 37, h: 23, colour: 6, depth: 8, row: inkRuns, idatBytes: 7 }],
  ['RGB', { w: 29, h: 11, colour: 2, depth: 8, row: noise }],
  [
    'RGB with a transparent colour',
    {
      w: 8,
      h: 5,
      colour: 2,
      depth: 8,
      trns: [0, 1, 0, 2, 0, 3],
      row: (_, n) => Uint8Array.from({ length: n }, (_, i) => (i % 6 < 3 ? [1, 2, 3][i % 3] : 200)),
    },
  ],
  ['grey', { w: 31, h: 9, colour: 0, depth: 8, row: noise }],
  ['grey with a transparent level', { w: 31, h: 9, colour: 0, depth: 8, trns: [0, 91], row: noise }],
  ['grey + alpha', { w: 19, h: 13, colour: 4, depth: 8, row: noise }],
  ['grey, 1 bit', { w: 13, h: 7, colour: 0, depth: 1, row: noise }],
  ['grey, 2 bits', { w: 13, h: 7, colour: 0, depth: 2, row: noise }],
  ['grey, 4 bits, a transparent level', { w: 13, h: 7, colour: 0, depth: 4, trns: [0, 5], row: noise }],
  [
    'palette, 8 bits, part transparent',
    {
      w: 41,
      h: 17,
      colour: 3,
      depth: 8,
      plte: palette(200),
      trns: [0, 128, 255, 7],
      row: indices(200, 8, 41),
    },
  ],
  ['palette, 4 bits', { w: 13, h: 6, colour: 3, depth: 4, plte: palette(16), row: indices(16, 4, 13) }],
  [
    'palette, 2 bits, short palette',
    { w: 11, h: 6, colour: 3, depth: 2, plte: palette(3), trns: [0], row: indices(3, 2, 11) },
  ],
  ['palette, 1 bit', { w: 9, h: 6, colour: 3, depth: 1, plte: palette(2), row: indices(2, 1, 9) }],
  [
    'with an sRGB chunk',
    { w: 9, h: 4, colour: 6, depth: 8, extra: [chunk('sRGB', Uint8Array.from([0]))], row: noise },
  ],
];

// Kinds the engine's decoder handles instead: the own decoder answers null for them.
const engineKinds: [string, PngSpec][] = [
  ['16-bit RGBA', { w: 7, h: 5, colour: 6, depth: 16, row: noise }],
  ['16-bit grey', { w: 7, h: 5, colour: 0, depth: 16, row: noise }],
  ['interlaced RGBA', { w: 19, h: 17, colour: 6, depth: 8, interlaced: true, row: noise }],
  [
    'interlaced palette',
    { w: 19, h: 17, colour: 3, depth: 8, interlaced: true, plte: palette(5), row: indices(5, 8, 19) },
  ],
  [
    'with a gamma chunk',
    {
      w: 9,
      h: 4,
      colour: 2,
      depth: 8,
      extra: [chunk('gAMA', Uint8Array.from([0, 0, 0x6d, 0x60]))],
      row: noise,
    },
  ],
  [
    'palette index past the palette',
    { w: 9, h: 4, colour: 3, depth: 8, plte: palette(2), row: (_, n) => new Uint8Array(n).fill(5) },
  ],
];

let engineSeen: Promise<Uint8Array | null> | null = null;
const levels = async () => (await (engineSeen ??= engineLevels()))!;

describe('own PNG decoder', () => {
  it('knows how the engine reads back every colour at every alpha', async () => {
    const seen = await levels();
    expect(seen).not.toBeNull();
    // Opaque colours come back as they are.
    for (let v = 0; v < 256; v += 1) expect(seen[(255 << 8) | v]).toBe(v);
  });

  it.each(decodedKinds)('decodes %s exactly as the engine does', async (_, spec) => {
    const image = await makePng(spec);
    const own = await decodePngInto(image, null, await levels());
    expect(own).not.toBeNull();
    await expectSameAsEngine(image, own!);
  });

  it.each(engineKinds)(
    'leaves %s to the engine, and the workers give the engine’s pixels',
    async (_, spec) => {
      const image = await makePng(spec);
      expect(await decodePngInto(image, null, await levels())).toBeNull();
      const pixels = await pixelWorkers.decodePixels(image);
      const engine = await engineDecode(image);
      expect(pixels.data).toEqual(engine.data);
    },
  );

  it('decodes a picture the page saved, drawn with soft edges, exactly as the engine does', async () => {
    const canvas = createCanvas(300, 200);
    const ctx = context2d(canvas);
    ctx.lineWidth = 9;
    ctx.lineCap = 'round';
    ctx.strokeStyle = 'rgba(20, 30, 120, 0.7)';
    ctx.beginPath();
    ctx.moveTo(10, 10);
    ctx.bezierCurveTo(280, 20, 20, 180, 290, 190);
    ctx.stroke();
    ctx.fillStyle = '#c62828';
    ctx.fillRect(100, 60, 50, 40);
    const image = await canvasToPngBlob(canvas);
    await expectSameAsEngine(image, (await decodePngInto(image, null, await levels()))!);
  });

  it('writes into the buffer it is given when the size fits, and leaves no old pixels', async () => {
    const image = await makePng(decodedKinds[0][1]);
    const reuse = new ArrayBuffer(37 * 23 * 4);
    new Uint8Array(reuse).fill(0xee);
    const own = await decodePngInto(image, reuse, await levels());
    expect(own!.data).toBe(reuse);
    await expectSameAsEngine(image, own!);
    const other = await decodePngInto(image, new ArrayBuffer(16), await levels());
    expect(other!.data.byteLength).toBe(37 * 23 * 4);
  });

  it('decodes in the workers into the memory of pixels handed back, with nothing of them left', async () => {
    const first = await makePng({ w: 40, h: 30, colour: 6, depth: 8, row: noise });
    const second = await makePng({
      w: 40,
      h: 30,
      colour: 3,
      depth: 8,
      plte: palette(4),
      trns: [0],
      row: indices(4, 8, 40),
    });
    pixelWorkers.recycle(await pixelWorkers.decodePixels(first));
    const pixels = await pixelWorkers.decodePixels(second);
    expect(pixels.data).toEqual((await engineDecode(second)).data);
  });

  it.each([
    ['truncated data', { truncate: true }],
    ['a broken checksum', { brokenCrc: true }],
  ] as const)('leaves a picture with %s to the engine, which decides', async (_, broken) => {
    const image = await makePng({ ...decodedKinds[0][1], ...broken });
    expect(await decodePngInto(image, null, await levels())).toBeNull();
    expect(await decodePngInto(new Blob(['not a picture']), null, await levels())).toBeNull();
  });
});
