import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { setLanguage } from '../i18n/language';
import { base64ToBytes } from '../host/bytes';
import {
  cutSyncScriptFile,
  diskScriptText,
  jsStringLiteral,
  runScriptText,
  textToBase64,
} from './scriptFiles';

const fixture = (name: string) => new URL(`../../tests/fixtures/aftereffects/${name}`, import.meta.url);
const utf8 = (text: string) => new TextEncoder().encode(text);

describe('script files', () => {
  it('should write the disk form the host writes for the same stored text (one golden file for both)', () => {
    const stored = readFileSync(fixture('script_sample.stored.jsx'), 'utf8');
    expect(utf8(diskScriptText(stored))).toEqual(
      new Uint8Array(readFileSync(fixture('script_sample.disk.jsx'))),
    );
  });

  it('should carry the cut-sync script of the source tree', () => {
    const source = readFileSync(
      new URL('../../scripts/aftereffects/Tessaplan_CutSync.jsx', import.meta.url),
      'utf8',
    );
    expect(cutSyncScriptFile()).toBe(diskScriptText(source));
    expect(base64ToBytes(textToBase64(cutSyncScriptFile())).subarray(0, 3)).toEqual(
      new Uint8Array([0xef, 0xbb, 0xbf]),
    );
  });

  it('should quote texts as the host does', () => {
    const { cases } = JSON.parse(readFileSync(fixture('js_literal_cases.json'), 'utf8')) as {
      cases: { text: string; literal: string }[];
    };
    for (const { text, literal } of cases) expect(jsStringLiteral(text), text).toBe(literal);
  });

  it('should preset the cut list and the language and run the copy of the script beside it', async () => {
    await setLanguage('ko', false);
    expect(runScriptText('D:\\Proj\\AfterEffects\\', 'Proj.cutlist.json')).toBe(
      '\uFEFF// Tessaplan → After Effects（Tessaplan が送るたびに作り直すファイルです）\r\n' +
        'var TSPL_CUTLIST = "D:/Proj/AfterEffects/Proj.cutlist.json";\r\n' +
        'var TSPL_LANG = "ko";\r\n' +
        '$.evalFile(new File("D:/Proj/AfterEffects/Tessaplan_CutSync.jsx"));\r\n',
    );
    await setLanguage('en', false);
    const odd = runScriptText('/home/u/"$&" \u2028', 'P.cutlist.json');
    expect(odd).toContain('var TSPL_CUTLIST = "/home/u/\\"$&\\" \\u2028/P.cutlist.json";\r\n');
  });
});
