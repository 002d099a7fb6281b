import { describe, expect, it } from 'vitest';
import { createCut, createLayer, createPage, createProject, type Project } from './records';
import { rebaseEdits } from './rebase';

// A project of two pages with a cut on each; page 1 has two layers.
function start(): Project {
  const base = createProject('T', 24, '16:9');
  const p0 = base.sheet.pages[0];
  const p1 = { ...createPage(1), layers: [createLayer('A'), createLayer('B')] };
  return {
    ...base,
    sheet: { template: 'jp5', pages: [p0, p1] },
    cuts: [createCut(p0.id, 0), createCut(p1.id, 2)],
  };
}

describe('laying an operation over edits made meanwhile', () => {
  it('keeps the operation where nobody else edited, and the edits where the operation did not change them', () => {
    const s = start();
    const [c0, c1] = s.cuts;
    // The operation moved the second cut and grew page 0 by a layer.
    const added = createLayer('Layer 2');
    const pages = [{ ...s.sheet.pages[0], layers: [...s.sheet.pages[0].layers, added] }, s.sheet.pages[1]];
    const ours: Project = { ...s, sheet: { ...s.sheet, pages }, cuts: [c0, { ...c1, row: 4 }] };
    // Meanwhile: a text on the moved cut, a hidden layer on page 1, a rename.
    const p1 = s.sheet.pages[1];
    const theirs: Project = {
      ...s,
      name: 'Renamed',
      sheet: {
        ...s.sheet,
        pages: [s.sheet.pages[0], { ...p1, layers: [{ ...p1.layers[0], visible: false }, p1.layers[1]] }],
      },
      cuts: [c0, { ...c1, scene: 'typed' }],
    };
    const out = rebaseEdits(s, ours, theirs);
    expect(out.name).toBe('Renamed');
    expect(out.cuts[1]).toEqual({ ...c1, row: 4, scene: 'typed' });
    expect(out.sheet.pages[0].layers.map((l) => l.id)).toEqual([s.sheet.pages[0].layers[0].id, added.id]);
    expect(out.sheet.pages[1].layers.map((l) => l.visible)).toEqual([false, true]);
  });

  it('drops what the operation removed, keeps what was made meanwhile and renumbers the pages', () => {
    const s = start();
    const [p0, p1] = s.sheet.pages;
    const ours: Project = { ...s, sheet: { ...s.sheet, pages: [{ ...p1, index: 0 }] }, cuts: [s.cuts[1]] };
    const p2 = createPage(2);
    const made = createCut(p2.id, 1);
    const theirs: Project = { ...s, sheet: { ...s.sheet, pages: [p0, p1, p2] }, cuts: [...s.cuts, made] };
    const out = rebaseEdits(s, ours, theirs);
    expect(out.sheet.pages.map((p) => [p.id, p.index])).toEqual([
      [p1.id, 0],
      [p2.id, 1],
    ]);
    expect(out.cuts).toEqual([s.cuts[1], made]);
  });

  it("answers the operation's own result when nothing was edited meanwhile", () => {
    const s = start();
    const ours = { ...s, cuts: [] };
    expect(rebaseEdits(s, ours, s)).toBe(ours);
  });
});
