import { describe, expect, it } from 'vitest';
import { createProject, type Project } from '../model/records';
import { createSignatureMemo, dirtySignature, documentDirty, type DirtyInputs } from './dirty';

function layerChange(p: Project, change: Partial<Project['sheet']['pages'][0]['layers'][0]>): Project {
  const [page] = p.sheet.pages;
  const layers = [{ ...page.layers[0], ...change }];
  return { ...p, sheet: { ...p.sheet, pages: [{ ...page, layers }] } };
}

describe('dirty signature', () => {
  const base = createProject('T', 24, '16:9');
  const saved = dirtySignature(base);

  it.each<[string, (p: Project) => Project]>([
    ['a hidden layer', (p) => layerChange(p, { visible: false })],
    ['a layer opacity', (p) => layerChange(p, { opacity: 40 })],
    ['a renamed layer', (p) => layerChange(p, { name: 'Ink' })],
    ['an In/Out range', (p) => ({ ...p, inOut: { inSec: 1 } })],
    ['a marker', (p) => ({ ...p, markers: [{ id: 'm', timeSec: 1 }] })],
    [
      'a sound track gain',
      (p) => ({ ...p, audioTracks: [{ id: 'a', fileName: 'a.wav', durationSec: 2, gainDb: 3 }] }),
    ],
    ['the sound column', (p) => ({ ...p, showSound: true })],
  ])('changes with %s', (_name, change) => {
    expect(dirtySignature(change(base))).not.toBe(saved);
  });

  it('comes back when a layer is hidden and shown again', () => {
    const back = layerChange(layerChange(base, { visible: false }), { visible: true });
    expect(dirtySignature(back)).toBe(saved);
  });

  it('leaves out what the undo history covers', () => {
    expect(dirtySignature({ ...base, name: 'Other', cuts: [] })).toBe(saved);
  });

  it('is computed once per project value', () => {
    let calls = 0;
    const memo = createSignatureMemo((p) => `${++calls}:${p.name}`);
    expect(memo(base)).toBe('1:T');
    expect(memo(base)).toBe('1:T');
    expect(memo({ ...base })).toBe('2:T');
  });
});

describe('dirty rule', () => {
  const clean: DirtyInputs = { undoDirty: false, loadedUnsaved: false, signature: 's', savedSignature: 's' };
  it.each<[string, Partial<DirtyInputs>, boolean]>([
    ['nothing changed', {}, false],
    ['the undo manager is dirty', { undoDirty: true }, true],
    ['opened from an autosave and not saved', { loadedUnsaved: true }, true],
    ['the signature differs from the saved one', { signature: 't' }, true],
    ['all at once', { undoDirty: true, loadedUnsaved: true, signature: 't' }, true],
  ])('%s', (_name, inputs, dirty) => {
    expect(documentDirty({ ...clean, ...inputs })).toBe(dirty);
  });
});
