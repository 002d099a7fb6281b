import { readFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import { audioExtensions } from './fileTypes';
import { dirName, fileBaseName, joinPath, pathKey, projectPathFor, splitPath } from './paths';

interface PathRules {
  strict: { input: string; ok: boolean }[];
  refKey: { input: string; key: string }[];
}

// The host's tests read the same cases, so both sides are held to one set of answers.
const rules = JSON.parse(
  readFileSync(new URL('../../tests/fixtures/path_rules.json', import.meta.url), 'utf8'),
) as PathRules;

describe('keys shared with the host', () => {
  test.each(rules.refKey)(
    'pathKey of $input with "\\" read as "/" is the host key $key',
    ({ input, key }) => {
      expect(pathKey(input.replaceAll('\\', '/'))).toBe(key);
    },
  );

  // The page names sound files only with extensions that the host's strict rule stores.
  const audioCases = rules.strict.filter(({ input }) => /^audio[\\/][^.:]*\.[^.]+$/i.test(input));
  test.each(audioCases)('the sound extension of $input is accepted by both sides: $ok', ({ input, ok }) => {
    const ext = input.slice(input.lastIndexOf('.') + 1).toLowerCase();
    expect(audioExtensions.has(ext)).toBe(ok);
  });

  test('every sound extension of the page is among the host cases', () => {
    const hostAccepted = new Set(
      audioCases.filter((c) => c.ok).map((c) => c.input.slice(c.input.lastIndexOf('.') + 1).toLowerCase()),
    );
    expect([...audioExtensions].filter((ext) => !hostAccepted.has(ext))).toEqual([]);
  });
});

describe('path helpers', () => {
  test.each([
    ['C:\\P/Film.tspl', 'C:\\P', 'Film.tspl'],
    ['C:\\P\\Film.tspl', 'C:\\P', 'Film.tspl'],
    ['/home/p/Film.tspl', '/home/p', 'Film.tspl'],
    ['Film.tspl', '', 'Film.tspl'],
    ['/Film.tspl', '', 'Film.tspl'],
    ['C:\\P\\', 'C:\\P', ''],
  ])('splitPath of %s gives dir %j and name %j', (path, dir, name) => {
    expect(splitPath(path)).toEqual({ dir, name });
    expect(dirName(path)).toBe(dir);
  });

  test.each([
    [['C:\\P\\', 'Pages'], 'C:\\P\\Pages'],
    [['/home/p', 'a', 'b'], '/home/p/a/b'],
    [['/home/p//', 'a'], '/home/p/a'],
    [['base', 'x'], 'base\\x'],
    [['C:/P\\Q', 'x'], 'C:/P\\Q\\x'],
    [['/', 'tmp'], '/tmp'],
    [['/home/p', 'a/b'], '/home/p/a/b'],
  ])('joinPath of %j gives %s', (args, joined) => {
    const [base, ...parts] = args;
    expect(joinPath(base, ...parts)).toBe(joined);
  });

  test.each([
    ['D:\\Work\\Film.tspl', 'Film'],
    ['/w/take.2.wav', 'take.2'],
    ['/w/name.', 'name.'],
    ['/w/name..', 'name..'],
    ['README', 'README'],
  ])('fileBaseName of %s is %s', (path, base) => {
    expect(fileBaseName(path)).toBe(base);
  });

  test.each([
    ['D:\\Work\\Film.tspl', 'D:\\Work\\Film\\Film.tspl'],
    ['D:\\Work\\Film.TSPL', 'D:\\Work\\Film\\Film.tspl'],
    ['D:/Work/Film', 'D:/Work/Film/Film.tspl'],
    ['/home/u/絵コンテ 第1話.tspl', '/home/u/絵コンテ 第1話/絵コンテ 第1話.tspl'],
    ['/home/u/Film.tspl.tspl', '/home/u/Film.tspl/Film.tspl.tspl'],
  ])('projectPathFor of %s is %s', (chosen, manifest) => {
    expect(projectPathFor(chosen)).toBe(manifest);
  });
});
