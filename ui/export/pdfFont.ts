// The font embedded into exported PDFs: the Japanese font the program carries, or for Korean
// texts the system's Korean font, subset by fontkit 2 through a small adapter. (The fontkit
// fork made for pdf-lib writes broken subsets of CFF-flavoured fonts such as the Japanese one:
// viewers then draw boxes or nothing.)

import * as fontkit from 'fontkit';
import type { PDFDocument } from 'pdf-lib';
import { currentLanguage } from '../i18n/language';
import type { Project } from '../model/records';
import { base64ToBytes } from '../host/bytes';
import { invoke, isNativeHost } from '../host/host';
import { exportText } from '../jobs/jobTexts';

type Fontkit = Parameters<PDFDocument['registerFontkit']>[0];

/** Where the host serves the Japanese font (Noto Sans JP Regular). */
export const pdfFontPath = '/fonts/jp.ttf';

/** Hangul jamo, compatibility jamo and syllables. */
export const hangulPattern = /[\u1100-\u11ff\u3130-\u318f\uac00-\ud7af]/;

/**
 * fontkit 2 with the subset interface pdf-lib expects: pdf-lib reads a subset as a stream of
 * chunks, fontkit 2 answers the whole file at once.
 */
export const subsettingFontkit: Fontkit = {
  create(buffer: Uint8Array) {
    const font = fontkit.create(buffer);
    const createSubset = font.createSubset.bind(font);
    font.createSubset = () => {
      const subset = createSubset() as ReturnType<typeof createSubset> & { encodeStream?: unknown };
      subset.encodeStream = () => {
        const handlers: {
          data?: (bytes: Uint8Array) => void;
          end?: () => void;
          error?: (e: unknown) => void;
        } = {};
        const stream = {
          on(event: 'data' | 'end' | 'error', callback: (value: never) => void) {
            handlers[event] = callback as never;
            return stream;
          },
        };
        // pdf-lib attaches its handlers before anything may arrive.
        queueMicrotask(() => {
          try {
            const bytes = subset.encode();
            handlers.data?.(bytes);
            handlers.end?.();
          } catch (error) {
            handlers.error?.(error);
          }
        });
        return stream;
      };
      return subset;
    };
    return font as unknown as ReturnType<Fontkit['create']>;
  },
};

/** The font's PostScript name, the base of the name it gets inside a PDF. */
export function fontPostscriptName(bytes: Uint8Array): string {
  const name = (fontkit.create(bytes) as unknown as { postscriptName?: string }).postscriptName;
  return typeof name === 'string' && name !== '' ? name.replace(/[^\x21-\x7e]|[()<>[\]{}/%#]/g, '') : 'Font';
}

/** The texts whose script decides the font: the project name and every cut's texts, notes included. */
function projectText(project: Project): string {
  const parts = [project.name];
  for (const cut of project.cuts)
    parts.push(cut.scene ?? '', cut.action ?? '', cut.dialogue ?? '', cut.notes ?? '');
  return parts.join(' ');
}

/**
 * The bytes of the TrueType font to embed: the system's Korean font when the UI is Korean or a
 * text holds Hangul (inside the host; any failure falls back), else the Japanese font.
 */
export async function loadPdfFont(project: Project): Promise<Uint8Array> {
  if (isNativeHost() && (currentLanguage() === 'ko' || hangulPattern.test(projectText(project)))) {
    try {
      const base64 = await invoke('read_system_font', { name: 'malgun.ttf' });
      return base64ToBytes(base64);
    } catch {
      // the Japanese font below draws what it can
    }
  }
  const answer = await fetch(pdfFontPath).catch(() => null);
  if (!answer || !answer.ok) throw new Error(exportText('errFontFetch', { url: pdfFontPath }));
  return new Uint8Array(await answer.arrayBuffer());
}
