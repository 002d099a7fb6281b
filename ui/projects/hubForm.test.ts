import { afterEach, describe, expect, it } from 'vitest';
import { readHubCreate } from './createFromHub';
import {
  formatRecentDate,
  hubFormStorageKey,
  initialHubForm,
  loadHubForm,
  safeFolderName,
  suggestProjectName,
} from './hubForm';

describe('the Hub form', () => {
  it.each([
    ['Film', 'Film'],
    ['  Ep 1  ', 'Ep 1'],
    ['a/b\\c:d*e?f"g<h>i|j', 'a_b_c_d_e_f_g_h_i_j'],
    ['???', '___'],
    ['Board. . ', 'Board'],
    ['. . .', ''],
    ['..', ''],
    ['Ep..2', ''],
    ['tab\there', 'tab_here'],
  ])('turns the name %j into the folder %j', (name, folder) => {
    expect(safeFolderName(name)).toBe(folder);
  });

  it('suggests the first free Untitled name, or none when all are taken', async () => {
    const taken = new Set(['/p/Untitled', '/p/Untitled-01']);
    expect(await suggestProjectName('/p', async (path) => taken.has(path))).toBe('Untitled-02');
    expect(await suggestProjectName('/p', async () => true)).toBeNull();
    expect(await suggestProjectName('/p', () => Promise.reject(new Error('no host')))).toBe('Untitled');
  });

  it('shows dates as year/month/day hour:minute in local time', () => {
    expect(formatRecentDate(new Date(2024, 4, 1, 9, 30).getTime())).toBe('2024/05/01 09:30');
  });

  describe('stored settings', () => {
    afterEach(() => globalThis.localStorage?.removeItem(hubFormStorageKey));

    it.each([
      [{}, { dir: '', useDefault: true, fps: 30, aspectRatio: '16:9' }],
      [
        { dir: '/w', useDefault: false, fps: 24, aspectRatio: '2.39:1' },
        { dir: '/w', useDefault: false, fps: 24, aspectRatio: '2.39:1' },
      ],
      [
        { fps: 12, aspectRatio: '4:3' },
        { dir: '', useDefault: true, fps: 30, aspectRatio: '16:9' },
      ],
    ])('starts from %j as %j', (stored, form) => {
      expect(initialHubForm(stored)).toEqual(form);
    });

    it('reads nothing from storage that is absent', () => {
      expect(loadHubForm()).toEqual({});
    });
  });

  it.each([
    [{ name: 'Film', fps: 24, aspectRatio: '16:9', location: '/w' }, true],
    [{ name: 'Film', fps: 24, aspectRatio: '16:9', location: null }, true],
    [{ name: '..', fps: 24, aspectRatio: '16:9', location: '/w' }, false],
    [{ name: 'Film', fps: 0.5, aspectRatio: '16:9', location: '/w' }, false],
    [{ name: 'Film', fps: 24, aspectRatio: '4:3', location: '/w' }, false],
    [{ name: 'Film', fps: 24, aspectRatio: '16:9', location: '' }, false],
    [null, false],
  ])('takes the create request %j: %s', (request, taken) => {
    expect(readHubCreate(request) !== null).toBe(taken);
  });
});
