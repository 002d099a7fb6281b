import { describe, expect, test } from 'vitest';
import { namespaceNames, textNamespaces } from './texts';
import type { TextTree } from './textTypes';

function flatten(tree: TextTree, prefix = ''): Map<string, string> {
  const out = new Map<string, string>();
  for (const [name, member] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof member === 'string') out.set(key, member);
    else for (const [k, v] of flatten(member, key)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => [...new Set(text.match(/\{\{[^}]*\}\}/g) ?? [])].sort();

describe('the text tables', () => {
  test.each(namespaceNames)(
    '%s holds the same keys, placeholders and plural pairs in every language',
    (name) => {
      const { ja, en, ko } = textNamespaces[name];
      const tables = { ja: flatten(ja), en: flatten(en), ko: flatten(ko) };
      const keys = [...tables.ja.keys()];
      expect([...tables.en.keys()].sort()).toEqual([...keys].sort());
      expect([...tables.ko.keys()].sort()).toEqual([...keys].sort());
      for (const key of keys) {
        const texts = [tables.ja.get(key)!, tables.en.get(key)!, tables.ko.get(key)!];
        for (const text of texts) expect(text.trim(), `${name}.${key}`).not.toBe('');
        expect(placeholders(texts[1]), `${name}.${key} (en)`).toEqual(placeholders(texts[0]));
        expect(placeholders(texts[2]), `${name}.${key} (ko)`).toEqual(placeholders(texts[0]));
        const plural = key.match(/^(.*)_(one|other)$/);
        if (plural) {
          const sibling = `${plural[1]}_${plural[2] === 'one' ? 'other' : 'one'}`;
          expect(tables.ja.has(sibling), `${name}.${sibling}`).toBe(true);
          expect(placeholders(tables.ja.get(sibling)!)).toEqual(placeholders(texts[0]));
        }
      }
    },
  );

  test('Japanese and Korean, which have one plural form, give both forms the same text', () => {
    for (const lang of ['ja', 'ko'] as const) {
      const sheet = flatten(textNamespaces.sheet[lang]);
      expect(sheet.get('strip.info_one')).toBe(sheet.get('strip.info_other'));
      expect(sheet.get('shot.total_one')).toBe(sheet.get('shot.total_other'));
    }
  });
});
