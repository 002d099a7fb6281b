// A PNG decoder writing straight RGBA pixels into a buffer the caller may hand in, so that a
// page waking again reuses the memory of the last one instead of asking for new memory of a
// page's size (which costs the web view several times what refilling costs), and skips the
// draw and read-back the web view's own decoder needs. It covers the pictures this program
// writes and the plain kinds: 8-bit grey, grey + alpha, RGB and RGBA, and 1- to 8-bit grey and
// palette pictures, not interlaced and without colour-space chunks. For anything else, and
// anything it finds broken, it answers null and the web view's decoder decides, so a picture
// comes out exactly as the web view would show it or fails as the web view would.
//
// The web view's decoder keeps pixels premultiplied, and reading them back rounds partly
// transparent colours its own way; the decoder gives those colours exactly as the web view
// reads them back (`engineLevels`), so a layer holds the same pixels whichever decoder ran.
//
// Both functions run in the picture workers as source text: they must use nothing but their
// arguments and globals.

/** Straight RGBA pixels, `w` × `h`, in `data`. */
export interface DecodedPixels {
  w: number;
  h: number;
  data: ArrayBuffer;
}

/**
 * What the web view reads back of a decoded picture's straight colour `value` at `alpha`,
 * at `alpha * 256 + value`; null where the web view cannot tell.
 */
export async function engineLevels(): Promise<Uint8Array | null> {
  // A picture of every pair: grey level = column, alpha = row, unfiltered.
  const raw = new Uint8Array(256 * 1025);
  for (let a = 0; a < 256; a += 1) {
    for (let v = 0; v < 256; v += 1) raw.set([v, v, v, a], a * 1025 + 1 + v * 4);
  }
  const deflated = new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'));
  const idat = new Uint8Array(await new Response(deflated).arrayBuffer());
  const chunk = (type: string, body: Uint8Array) => {
    const out = new Uint8Array(12 + body.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, body.length);
    for (let i = 0; i < 4; i += 1) out[4 + i] = type.charCodeAt(i);
    out.set(body, 8);
    let c = -1;
    for (let i = 4; i < 8 + body.length; i += 1) {
      c ^= out[i];
      for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    view.setUint32(8 + body.length, (c ^ -1) >>> 0);
    return out;
  };
  const header = new Uint8Array([0, 0, 1, 0, 0, 0, 1, 0, 8, 6, 0, 0, 0]);
  const png = new Blob(
    [
      new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', header),
      chunk('IDAT', idat),
      chunk('IEND', new Uint8Array(0)),
    ],
    { type: 'image/png' },
  );
  const bitmap = await createImageBitmap(png);
  const canvas = new OffscreenCanvas(256, 256);
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx || bitmap.width !== 256 || bitmap.height !== 256) return null;
  ctx.drawImage(bitmap, 0, 0);
  bitmap.close();
  const seen = ctx.getImageData(0, 0, 256, 256).data;
  const levels = new Uint8Array(256 * 256);
  for (let i = 0; i < levels.length; i += 1) {
    const p = i * 4;
    // The alpha must survive, and the three channels of one grey alike.
    if (seen[p + 3] !== i >> 8 || seen[p + 1] !== seen[p] || seen[p + 2] !== seen[p]) return null;
    levels[i] = seen[p];
  }
  return levels;
}

export async function decodePngInto(
  image: Blob,
  reuse: ArrayBuffer | null,
  levels: Uint8Array,
): Promise<DecodedPixels | null> {
  const file = new Uint8Array(await image.arrayBuffer());
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (file.length < 8 || signature.some((b, i) => file[i] !== b)) return null;
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength);

  const crcTable = new Int32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c;
  }
  const crcOk = (start: number, end: number, want: number) => {
    let c = -1;
    for (let i = start; i < end; i += 1) c = crcTable[(c ^ file[i]) & 0xff] ^ (c >>> 8);
    return (c ^ -1) >>> 0 === want;
  };

  let w = 0;
  let h = 0;
  let depth = 0;
  let colour = -1;
  let palette: Uint8Array | null = null;
  let transparency: Uint8Array | null = null;
  const compressed: Uint8Array<ArrayBuffer>[] = [];
  let ended = false;
  for (let at = 8; at + 12 <= file.length && !ended;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(file[at + 4], file[at + 5], file[at + 6], file[at + 7]);
    const start = at + 8;
    const end = start + length;
    if (length > 0x7fffffff || end + 4 > file.length) return null;
    const critical = (file[at + 4] & 0x20) === 0;
    if (critical && !crcOk(at + 4, end, view.getUint32(end))) return null;
    const body = file.subarray(start, end);
    if (type === 'IHDR') {
      if (length !== 13) return null;
      w = view.getUint32(start);
      h = view.getUint32(start + 4);
      depth = body[8];
      colour = body[9];
      // Compression and filter method 0, not interlaced.
      if (body[10] !== 0 || body[11] !== 0 || body[12] !== 0) return null;
    } else if (type === 'PLTE') {
      if (length % 3 !== 0 || length === 0 || length > 768) return null;
      palette = body;
    } else if (type === 'tRNS') {
      transparency = body;
    } else if (type === 'IDAT') {
      compressed.push(body);
    } else if (type === 'IEND') {
      ended = true;
    } else if (critical || type === 'gAMA' || type === 'cHRM' || type === 'iCCP' || type === 'cICP') {
      // A chunk that changes the colours, or one this decoder does not know it may skip.
      return null;
    }
    at = end + 4;
  }
  const depths: Record<number, number[]> = { 0: [1, 2, 4, 8], 2: [8], 3: [1, 2, 4, 8], 4: [8], 6: [8] };
  if (!ended || w === 0 || h === 0 || !(depths[colour] ?? []).includes(depth)) return null;
  if (compressed.length === 0 || (colour === 3 && !palette)) return null;
  if (w * h > 0x1fffffff / 4 || w > 0x3fffffff / 8) return null;

  const channels = [1, 0, 3, 1, 2, 0, 4][colour];
  const bitsPerPixel = channels * depth;
  const rowBytes = Math.ceil((w * bitsPerPixel) / 8);
  // Bytes to the same sample of the pixel before, for the filters.
  const step = Math.max(1, bitsPerPixel >> 3);
  const size = w * h * 4;
  const data = reuse && reuse.byteLength === size ? reuse : new ArrayBuffer(size);
  const out = new Uint8Array(data);
  const words = new Uint32Array(data);

  const seen = (value: number, alpha: number) => levels[(alpha << 8) | value];
  // Colour of every sample value of grey and palette pictures, as the words of `out`.
  let colours: Uint32Array | null = null;
  let known = 256;
  if (colour === 0 || colour === 3) {
    const table = new Uint8Array(256 * 4);
    const top = (1 << depth) - 1;
    const clear =
      transparency && colour === 0 && transparency.length >= 2
        ? (transparency[0] << 8) | transparency[1]
        : -1;
    for (let v = 0; v <= top; v += 1) {
      if (colour === 0) {
        const g = Math.round((v * 255) / top);
        const alpha = v === clear ? 0 : 255;
        table.set([seen(g, alpha), seen(g, alpha), seen(g, alpha), alpha], v * 4);
      } else if (palette && v * 3 < palette.length) {
        const alpha = transparency && colour === 3 && v < transparency.length ? transparency[v] : 255;
        const rgb = palette.subarray(v * 3, v * 3 + 3);
        table.set([seen(rgb[0], alpha), seen(rgb[1], alpha), seen(rgb[2], alpha), alpha], v * 4);
      }
    }
    colours = new Uint32Array(table.buffer);
    if (colour === 3 && palette) known = palette.length / 3;
  }
  const clearRgb =
    colour === 2 && transparency && transparency.length >= 6
      ? [
          (transparency[0] << 8) | transparency[1],
          (transparency[2] << 8) | transparency[3],
          (transparency[4] << 8) | transparency[5],
        ]
      : null;

  // RGBA rows are unfiltered in place in `out`; other kinds through two rows of their own.
  const direct = colour === 6;
  let row = direct ? out.subarray(0, rowBytes) : new Uint8Array(rowBytes);
  let prior = new Uint8Array(rowBytes);
  const zeros = prior;

  // The Paeth filter's prediction from the byte to the left, the one above and the one above-left.
  const paeth = (a: number, b: number, c: number) => {
    const pa = Math.abs(b - c);
    const pb = Math.abs(a - c);
    const pc = Math.abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };

  const unfilter = (filter: number): boolean => {
    const r = row;
    const p = prior;
    const n = rowBytes;
    if (filter === 1) {
      for (let i = step; i < n; i += 1) r[i] += r[i - step];
    } else if (filter === 2) {
      for (let i = 0; i < n; i += 1) r[i] += p[i];
    } else if (filter === 3) {
      for (let i = 0; i < step; i += 1) r[i] += p[i] >> 1;
      for (let i = step; i < n; i += 1) r[i] += (r[i - step] + p[i]) >> 1;
    } else if (filter === 4) {
      for (let i = 0; i < step; i += 1) r[i] += p[i];
      for (let i = step; i < n; i += 1) r[i] += paeth(r[i - step], p[i], p[i - step]);
    } else if (filter !== 0) {
      return false;
    }
    return true;
  };

  // RGBA row `y` below row `y - 1`, both in `out`, unfiltered a pixel (four bytes, one word of
  // `words`) at a time: the bytes of a word are added lane by lane, each modulo 256.
  const add = (a: number, b: number) =>
    (((a & 0x7f7f7f7f) + (b & 0x7f7f7f7f)) ^ ((a ^ b) & 0x80808080)) >>> 0;
  const unfilterPixels = (filter: number, y: number): boolean => {
    const m = words;
    const start = y * w;
    const end = start + w;
    // From a pixel to the one above it.
    const up = -w;
    if (filter === 0) return true;
    if (filter === 1) {
      for (let i = start + 1; i < end; i += 1) m[i] = add(m[i], m[i - 1]);
    } else if (filter === 2) {
      for (let i = start; i < end; i += 1) m[i] = add(m[i], m[i + up]);
    } else if (filter === 3) {
      let left = 0;
      for (let i = start; i < end; i += 1) {
        const above = m[i + up];
        // The mean of each pair of bytes, rounded down, without carries between them.
        left = add(m[i], (left & above) + (((left ^ above) >>> 1) & 0x7f7f7f7f));
        m[i] = left;
      }
    } else if (filter === 4) {
      let left = 0;
      for (let i = start; i < end; i += 1) {
        const above = m[i + up];
        if (left === above) {
          // Where the pixels left and above agree (clear or flat ink), each byte's prediction is
          // theirs, whatever the corner's.
          left = add(m[i], left);
        } else {
          const first = i === start;
          for (let k = i * 4, last = k + 4; k < last; k += 1) {
            out[k] += paeth(first ? 0 : out[k - 4], out[k - rowBytes], first ? 0 : out[k - rowBytes - 4]);
          }
          left = m[i];
        }
        m[i] = left;
      }
    } else {
      return false;
    }
    return true;
  };

  // Gives the partly transparent colours of RGBA row `y`, unfiltered in place, as the web
  // view reads them back; only once the row below is unfiltered, which needs it as it was.
  const clearStays = levels[0] === 0;
  const settle = (y: number) => {
    const m = words;
    const bytes = out;
    const seenAt = levels;
    for (let i = y * w, end = i + w; i < end; i += 1) {
      // Clear pixels without colour, the most of a layer, read back as they are.
      if (m[i] === 0 && clearStays) continue;
      const o = i << 2;
      const alpha = bytes[o + 3];
      if (alpha === 255) continue;
      const at = alpha << 8;
      bytes[o] = seenAt[at | bytes[o]];
      bytes[o + 1] = seenAt[at | bytes[o + 1]];
      bytes[o + 2] = seenAt[at | bytes[o + 2]];
    }
  };

  // Writes row `y` of the picture from the unfiltered `row`; false for a palette index the
  // palette lacks.
  const expand = (y: number): boolean => {
    const r = row;
    if (direct) {
      if (y > 0) settle(y - 1);
      if (y === h - 1) settle(y);
      return true;
    }
    let o = y * w * 4;
    if (colours) {
      let word = y * w;
      if (depth === 8) {
        for (let x = 0; x < w; x += 1) {
          const v = r[x];
          if (v >= known) return false;
          words[word + x] = colours[v];
        }
        return true;
      }
      const perByte = 8 / depth;
      const mask = (1 << depth) - 1;
      for (let x = 0; x < w; x += 1) {
        const v = (r[(x / perByte) | 0] >> (8 - depth * ((x % perByte) + 1))) & mask;
        if (v >= known) return false;
        words[word++] = colours[v];
      }
      return true;
    }
    if (colour === 2) {
      for (let i = 0; i < rowBytes; i += 3, o += 4) {
        if (clearRgb && r[i] === clearRgb[0] && r[i + 1] === clearRgb[1] && r[i + 2] === clearRgb[2]) {
          out[o] = levels[r[i]];
          out[o + 1] = levels[r[i + 1]];
          out[o + 2] = levels[r[i + 2]];
          out[o + 3] = 0;
        } else {
          out[o] = r[i];
          out[o + 1] = r[i + 1];
          out[o + 2] = r[i + 2];
          out[o + 3] = 255;
        }
      }
    } else if (colour === 4) {
      for (let i = 0; i < rowBytes; i += 2, o += 4) {
        out[o] = out[o + 1] = out[o + 2] = seen(r[i], r[i + 1]);
        out[o + 3] = r[i + 1];
      }
    }
    return true;
  };

  // An RGBA picture's compressed data goes to the inflater in pieces: given in one, the web
  // view's inflater hands the whole picture over at once, in new memory of its full size
  // (128 MB a page at K=8); given in pieces, it answers each with a part of its own, which the
  // rows take while they are fresh. Measured: RGBA pages decode about a third faster so; for
  // the other kinds, a quarter of that size, a page switch showed no gain.
  const pieceBytes = 16384;
  const inflate = (): ReadableStream<Uint8Array> => {
    const inflater = new DecompressionStream('deflate');
    if (!direct) return new Blob(compressed).stream().pipeThrough(inflater);
    const writer = inflater.writable.getWriter();
    void (async () => {
      for (const part of compressed) {
        for (let i = 0; i < part.length; i += pieceBytes)
          await writer.write(part.subarray(i, i + pieceBytes));
      }
      await writer.close();
    })().catch(() => {
      // The reader sees the inflater's failure, or has stopped reading.
    });
    return inflater.readable;
  };
  const reader = inflate().getReader();
  let finished = false;
  let y = 0;
  let filled = 0;
  let filter = -1;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        finished = true;
        break;
      }
      const chunk = value as Uint8Array;
      for (let i = 0; i < chunk.length && y < h;) {
        if (filter < 0) {
          filter = chunk[i++];
          continue;
        }
        const n = Math.min(rowBytes - filled, chunk.length - i);
        row.set(chunk.subarray(i, i + n), filled);
        filled += n;
        i += n;
        if (filled < rowBytes) continue;
        const unfiltered = direct && y > 0 ? unfilterPixels(filter, y) : unfilter(filter);
        if (!unfiltered || !expand(y)) return null;
        y += 1;
        filled = 0;
        filter = -1;
        if (direct) {
          prior = row;
          row = out.subarray(y * rowBytes, (y + 1) * rowBytes);
        } else {
          const last = prior === zeros ? new Uint8Array(rowBytes) : prior;
          prior = row;
          row = last;
        }
      }
    }
  } catch {
    // Data the inflater refuses: the web view's decoder decides what it shows.
    return null;
  } finally {
    if (!finished) void reader.cancel().catch(() => undefined);
  }
  return y === h ? { w, h, data } : null;
}
