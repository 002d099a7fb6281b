// Types of pdfTools.mjs for the web document's browser-test commands.
export interface PdfFont {
  name: string;
  emb: string;
  sub: string;
  uni: string;
}
export interface PdfArea {
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
}
export interface PdfReport {
  fonts: PdfFont[];
  text: string;
  links: string[];
  renderErrors: string;
  dark: number[];
  size: number;
}
export function judgePdfBytes(bytes: Uint8Array, areas?: PdfArea[]): PdfReport;
