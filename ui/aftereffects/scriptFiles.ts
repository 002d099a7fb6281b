// The two scripts the hand-off writes for After Effects: the cut-sync script (the very text the
// host installs) and the launcher that presets the cut list and the language and runs the copy
// lying next to it. Every script on disk is UTF-8 with a byte-order mark and CR LF line ends.

import cutSyncSource from '../../scripts/aftereffects/Tessaplan_CutSync.jsx?raw';
import runTemplate from '../../scripts/aftereffects/Tessaplan_Run.template.jsx?raw';
import { currentLanguage, textsReady } from '../i18n/language';
import { joinPath } from '../projects/paths';
import { bytesToBase64 } from '../host/bytes';

export const cutSyncFileName = 'Tessaplan_CutSync.jsx';
export const runScriptFileName = 'Tessaplan_Run.jsx';

const shortEscapes: Readonly<Record<string, string>> = {
  '"': '\\"',
  '\\': '\\\\',
  '\n': '\\n',
  '\r': '\\r',
  '\t': '\\t',
};

/**
 * `text` as a double-quoted string literal of the script language: the quote and the backslash
 * escaped, control characters and the line separators U+2028 and U+2029 as \uXXXX (short forms
 * for LF, CR and tab). The host writes its ping script with the same rules.
 */
export function jsStringLiteral(text: string): string {
  const escaped = text.replace(
    /["\\\u0000-\u001f\u007f\u2028\u2029]/g,
    (c) => shortEscapes[c] ?? `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`,
  );
  return `"${escaped}"`;
}

/** A stored script as written to disk: leading byte-order marks dropped, CR LF line ends, one mark in front. */
export function diskScriptText(stored: string): string {
  return '\uFEFF' + stored.replace(/^\uFEFF+/, '').replace(/\r?\n/g, '\r\n');
}

/** The cut-sync script as written to disk, byte for byte the copy the host installs. */
export function cutSyncScriptFile(): string {
  return diskScriptText(cutSyncSource);
}

/** A file's full path in `folder` as the scripts take it: with forward slashes only. */
export function scriptPath(folder: string, name: string): string {
  return joinPath(folder, name).replace(/\\/g, '/');
}

/** The launcher for the hand-off folder `folder` whose cut list is `cutListName`. */
export function runScriptText(folder: string, cutListName: string): string {
  const values: Record<string, string> = {
    cutlist: jsStringLiteral(scriptPath(folder, cutListName)),
    lang: jsStringLiteral(textsReady() ? currentLanguage() : 'ja'),
    cutsync: jsStringLiteral(scriptPath(folder, cutSyncFileName)),
  };
  // A replacer function: "$&" and the like in a path stay as they are.
  return diskScriptText(runTemplate.replace(/\{\{(\w+)\}\}/g, (_, name: string) => values[name]));
}

/** Base64 of the text's UTF-8 bytes. */
export function textToBase64(text: string): string {
  return bytesToBase64(new TextEncoder().encode(text));
}
