import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import {
  addRecent,
  addRecentAfterOpen,
  loadRecent,
  recentStorageKey,
  removeRecent,
  samePath,
} from './recentProjects';

let store: Map<string, string>;

function memoryStorage(): Pick<Storage, 'getItem' | 'setItem'> {
  return {
    getItem: (key) => store.get(key) ?? null,
    setItem: (key, value) => void store.set(key, value),
  };
}

beforeEach(() => {
  store = new Map();
  vi.stubGlobal('localStorage', memoryStorage());
});
afterEach(() => vi.unstubAllGlobals());

const stored = () => JSON.parse(store.get(recentStorageKey)!);

describe('recent projects list', () => {
  test('a listed path moves to the top with the new name and time; case and slash differences are one entry', () => {
    addRecent('C:\\Work\\Film\\Film.tspl', 'Film', 1);
    addRecent('D:\\Other\\Other.tspl', 'Other', 2);
    const list = addRecent('c:/work/FILM/film.tspl', 'Film 2', 3);
    expect(list).toEqual([
      { file: 'c:/work/FILM/film.tspl', name: 'Film 2', openedAt: 3 },
      { file: 'D:\\Other\\Other.tspl', name: 'Other', openedAt: 2 },
    ]);
    expect(stored()).toEqual(list);
  });

  test('the 21st distinct project pushes the oldest out of storage', () => {
    for (let i = 1; i <= 21; i += 1) addRecent(`/p/${i}.tspl`, `${i}`, i);
    const list = loadRecent();
    expect(list).toHaveLength(20);
    expect(list[0].file).toBe('/p/21.tspl');
    expect(list.at(-1)!.file).toBe('/p/2.tspl');
  });

  test.each([
    ['text that is not JSON', 'not json'],
    ['an object instead of a list', '{"file":"/p/a.tspl","name":"a"}'],
    ['null', 'null'],
  ])('%s reads as empty, and the next add replaces it with one entry', (_, text) => {
    store.set(recentStorageKey, text);
    expect(loadRecent()).toEqual([]);
    addRecent('/p/a.tspl', 'a', 1);
    expect(stored()).toEqual([{ file: '/p/a.tspl', name: 'a', openedAt: 1 }]);
  });

  test('elements without a text file or name are dropped on reading and from storage at the next write', () => {
    const keep = { file: '/p/b.tspl', name: 'b', openedAt: 'whenever' };
    store.set(
      recentStorageKey,
      JSON.stringify([{ file: '/p/a.tspl' }, { file: 5, name: 'x' }, 'text', null, [], keep]),
    );
    expect(loadRecent()).toEqual([keep]);
    removeRecent('/elsewhere.tspl');
    expect(stored()).toEqual([keep]);
  });

  test('removing drops the entry of the same path in any spelling', () => {
    addRecent('/p/a.tspl', 'a', 1);
    addRecent('/p/b.tspl', 'b', 2);
    expect(removeRecent('\\P\\A.TSPL')).toEqual([{ file: '/p/b.tspl', name: 'b', openedAt: 2 }]);
  });

  test('storage that is missing or refuses to write never fails the list', () => {
    vi.stubGlobal('localStorage', {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('full');
      },
    });
    expect(loadRecent()).toEqual([]);
    expect(addRecent('/p/a.tspl', 'a', 1)).toHaveLength(1);
    vi.stubGlobal('localStorage', undefined);
    expect(loadRecent()).toEqual([]);
    expect(removeRecent('/p/a.tspl')).toEqual([]);
  });

  test.each([
    ['C:\\A\\b.tspl', 'c:/a/B.TSPL', true],
    ['/a/b.tspl', '/a/b.tspl.prev', false],
    ['/a/ÀÉ.tspl', '/a/àé.tspl', true],
  ])('samePath(%s, %s) is %s', (a, b, same) => {
    expect(samePath(a, b)).toBe(same);
  });
});

describe('recent list after opening', () => {
  const opened = {
    path: '/w/Film/Film.tspl',
    file: '/w/Film/Film.tspl',
    fromAutosave: false,
    converted: false,
  };

  test.each([
    ['a ".tspl" file', opened, true],
    ['its ".prev" copy', { ...opened, path: '/w/Film/Film.tspl.prev' }, true],
    ['an autosave', { ...opened, path: '/w/Film/Auto Saves/Film_1.bak', fromAutosave: true }, false],
    ['a converted project', { ...opened, path: '/w/Film/project.json', file: null, converted: true }, false],
  ])('%s is listed: %s', async (_, how, listed) => {
    expect(await addRecentAfterOpen(how, 'Film', async () => false)).toBe(listed);
    expect(loadRecent().length).toBe(listed ? 1 : 0);
  });

  test('a project opened from "project.json" is listed only once its ".tspl" exists', async () => {
    const fromJson = { ...opened, path: '/w/Film/Project.JSON' };
    const asked: string[] = [];
    expect(await addRecentAfterOpen(fromJson, 'Film', async (path) => (asked.push(path), false))).toBe(false);
    expect(loadRecent()).toEqual([]);
    expect(asked).toEqual(['/w/Film/Film.tspl']);
    expect(await addRecentAfterOpen(fromJson, 'Film', async () => true)).toBe(true);
    expect(loadRecent().map((e) => e.file)).toEqual(['/w/Film/Film.tspl']);
  });
});
