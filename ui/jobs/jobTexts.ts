// Texts of the job runner: the export namespace through the UI text function, with the
// Japanese tables as a fallback for code that runs before the text set-up, and the hints
// that name the likely cause of a failure.

import { t, textsReady } from '../i18n/language';
import { textNamespaces } from '../i18n/texts';
import type { TextTree } from '../i18n/textTypes';

type ExportKey = keyof typeof textNamespaces.export.ja;

/** The keys of the hints that name a failure's likely cause. */
export type HintKey = Extract<ExportKey, `hint${string}`>;

function fillJapanese(key: string, vars: Readonly<Record<string, unknown>>): string {
  const raw = (textNamespaces.export.ja as TextTree)[key];
  if (typeof raw !== 'string') return key;
  return raw.replace(/\{\{\s*(\w+)\s*\}\}/g, (_, name: string) => (name in vars ? String(vars[name]) : ''));
}

/** The text of `key` in the namespace "export", placeholders filled from `vars`. */
export function exportText(key: ExportKey, vars: Readonly<Record<string, unknown>> = {}): string {
  if (!textsReady()) return fillJapanese(key, vars);
  return t(`export.${key}`, vars);
}

/**
 * True when the fixed lead of the key's text (before its first placeholder, trimmed, in lower
 * case) in Japanese, English or Korean occurs in `text`, which the caller has lower-cased.
 */
export function matchesExportMessage(text: string, key: ExportKey): boolean {
  for (const lang of ['ja', 'en', 'ko'] as const) {
    const raw = (textNamespaces.export[lang] as TextTree)[key];
    if (typeof raw !== 'string') continue;
    const lead = raw.split('{{')[0].trim().toLowerCase();
    if (lead !== '' && text.includes(lead)) return true;
  }
  return false;
}

// A system error code is matched whole: "os error 3" is not the start of "os error 33".
function osError(code: number): (text: string) => boolean {
  const pattern = new RegExp(`os error ${code}(?![0-9])`);
  return (text) => pattern.test(text);
}

function anyOf(...fragments: string[]): (text: string) => boolean {
  return (text) => fragments.some((fragment) => text.includes(fragment));
}

function either(...tests: ((text: string) => boolean)[]): (text: string) => boolean {
  return (text) => tests.some((test) => test(text));
}

// Tried in this order; the first match names the hint. Besides the Windows codes and messages,
// each rule holds the wording the Linux host passes through for the same cause.
const hintRules: readonly { test: (text: string) => boolean; key: HintKey }[] = [
  { test: anyOf('ffmpeg-core', 'failed to import'), key: 'hintFfmpegLoad' },
  {
    test: either(osError(32), anyOf('別のプロセス', 'being used by another process', 'text file busy')),
    key: 'hintInUse',
  },
  {
    test: either(osError(5), anyOf('アクセスが拒否', 'permission denied', 'read-only file system')),
    key: 'hintDenied',
  },
  { test: either(osError(112), anyOf('no space', 'ディスクに十分な空き')), key: 'hintNoSpace' },
  {
    test: either(osError(3), osError(2), anyOf('見つかりません', 'no such file or directory')),
    key: 'hintNoFolder',
  },
  {
    test: anyOf('out of memory', 'out of bounds', 'allocation failed', 'array buffer allocation'),
    key: 'hintMemory',
  },
  {
    test: (text) => text.includes('フォント取得失敗') || matchesExportMessage(text, 'errFontFetch'),
    key: 'hintFont',
  },
  {
    test: (text) => text.includes('ffmpeg がエラーで終了') || matchesExportMessage(text, 'errFfmpegExit'),
    key: 'hintEncode',
  },
  { test: anyOf('decode', 'デコード'), key: 'hintDecode' },
];

/** The hint for a failure's message, or null when no known cause matches. */
export function failureHint(message: string): string | null {
  const text = message.toLowerCase();
  for (const rule of hintRules) if (rule.test(text)) return exportText(rule.key);
  return null;
}
