import { describe, expect, it } from 'vitest';
import { createProject, type Project } from '../model/records';
import { UndoManager } from '../model/undo';
import { applyProjectSettings, canSubmitSettings, settingsOf } from './projectSettings';
import { filterShortcutGroups, keyCapParts, shortcutGroups } from './shortcutList';
import { termsBlocks } from './termsMarkdown';
import { termsTexts } from './terms';

const names = (key: string) => key;

describe('project settings rules', () => {
  it.each([
    ['24', true],
    ['240', true],
    ['23.976', true],
    [' 30 ', true],
    ['1', true],
    ['0', false],
    ['-24', false],
    ['240.5', false],
    ['0.5', false],
    ['', false],
    ['24fps', false],
  ])('frame rate %j valid: %s', (text, valid) => {
    expect(canSubmitSettings('Name', text)).toBe(valid);
  });

  it('refuses a name of blanks', () => {
    expect(canSubmitSettings('   ', '24')).toBe(false);
  });

  it('applies an edit as one undo step, and an unchanged edit as none', async () => {
    const ref = { current: createProject('Ep1', 24, '16:9') };
    const undo = new UndoManager();
    const root = {
      getState: () => ({ project: ref.current, session: { undo } }),
      updateProject: (change: (p: Project) => Project) => void (ref.current = change(ref.current)),
    } as unknown as Parameters<typeof applyProjectSettings>[0];

    expect(applyProjectSettings(root, settingsOf(ref.current))).toBe(false);
    expect(undo.canUndo).toBe(false);

    expect(
      applyProjectSettings(root, { ...settingsOf(ref.current), name: ' kept as given ', creatorName: 'Aoi' }),
    ).toBe(true);
    expect(ref.current).toMatchObject({ name: ' kept as given ', creatorName: 'Aoi', aspectRatio: '16:9' });
    await undo.undo();
    expect(ref.current.name).toBe('Ep1');
    expect('creatorName' in ref.current).toBe(false);
    await undo.redo();
    expect(ref.current.creatorName).toBe('Aoi');
  });
});

describe('terms documents', () => {
  it.each([
    ['  - word', { kind: 'subItem', text: '\u30fbword' }],
    ['- word', { kind: 'paragraph', text: '- word' }],
    ['12. Clause text', { kind: 'clause', text: '12. Clause text' }],
    ['> `note`', { kind: 'note', text: 'note' }],
    ['# Title', { kind: 'title', text: 'Title' }],
    ['## Heading', { kind: 'heading', text: 'Heading' }],
    ['Plain *text* [link](x)', { kind: 'paragraph', text: 'Plain *text* [link](x)' }],
  ])('reads %j', (line, block) => {
    expect(termsBlocks(line)).toEqual([block]);
  });

  it.each(['---', '  ---  ', '', '   '])('renders nothing for %j', (line) => {
    expect(termsBlocks(`${line}\r\n`)).toEqual([]);
  });

  it('has one form in every language, line for line', () => {
    const form = (text: string) =>
      text
        .split('\n')
        .map((line) => termsBlocks(line)[0]?.kind ?? (line.trim() === '---' ? 'rule' : 'blank'));
    const ja = form(termsTexts.ja);
    expect(form(termsTexts.en)).toEqual(ja);
    expect(form(termsTexts.ko)).toEqual(ja);
    expect(ja.filter((kind) => kind === 'title')).toHaveLength(1);
  });
});

describe('shortcut list', () => {
  const groups = shortcutGroups(names);

  it('keeps every Ctrl row for "ctrl" and drops the gestures', () => {
    const found = filterShortcutGroups(groups, '  CTRL ');
    expect(found.map((g) => g.id)).toEqual(['app', 'sheet', 'timeline']);
    expect(found.flatMap((g) => g.rows).map((r) => r.id)).toContain('edit.undo');
    expect(found.flatMap((g) => g.rows).map((r) => r.id)).not.toContain('sheet.brush');
  });

  it('finds the size presets by their digits and shows redo twice', () => {
    const all = groups.flatMap((g) => g.rows);
    expect(
      filterShortcutGroups(groups, '1 \u2013 5')
        .flatMap((g) => g.rows)
        .map((r) => r.id),
    ).toContain('sheet.sizePreset');
    expect(all.find((r) => r.id === 'edit.redo')?.combos).toEqual(['Ctrl+Shift+Z', 'Ctrl+Y']);
  });

  it('finds gestures by their how-to text and nothing for a stray search', () => {
    expect(filterShortcutGroups(groups, 'shortcuts.gesture.pan.how').map((g) => g.id)).toEqual(['gesture']);
    expect(filterShortcutGroups(groups, 'zzzz')).toEqual([]);
  });

  it.each([
    ['Ctrl+Plus', ['Ctrl', '+']],
    ['Plus', ['+']],
    ['Ctrl+Shift+Z', ['Ctrl', 'Shift', 'Z']],
    ['Ctrl+Slash', ['Ctrl', '/']],
  ])('draws %s as %j', (combo, caps) => {
    expect(keyCapParts(combo)).toEqual(caps);
  });
});
