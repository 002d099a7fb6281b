// The part of fontkit 2 that the PDF export uses; the package ships no type declarations.
declare module 'fontkit' {
  /** A subset of a font's glyphs. */
  export interface FontkitSubset {
    includeGlyph(glyph: number | { id: number }): number;
    /** The subset font file. */
    encode(): Uint8Array;
  }
  /** An opened font; pdf-lib reads the rest of its members through its own declarations. */
  export interface FontkitFont {
    createSubset(): FontkitSubset;
  }
  export function create(buffer: Uint8Array, postscriptName?: string): FontkitFont;
}
