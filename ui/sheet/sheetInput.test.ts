import { describe, expect, it } from 'vitest';
import {
  idleGesture,
  pointerDown,
  pointerMove,
  pointerUp,
  type InputContext,
  type PointerInfo,
} from './sheetInput';

const ctx = (over: Partial<InputContext> = {}): InputContext => ({
  tool: 'brush',
  zoomDir: 'in',
  cam: { scale: 1, x: 0, y: 0 },
  center: { x: 100, y: 100 },
  stroking: true,
  hasFieldClick: true,
  editorOpen: false,
  textOpen: false,
  ...over,
});
const info = (over: Partial<PointerInfo> = {}): PointerInfo => ({
  sx: 10,
  sy: 10,
  button: 0,
  shift: false,
  ctrl: false,
  alt: false,
  t: 1000,
  point: { x: 10, y: 10, pressure: 1 },
  cell: { row: 1, kind: 'action' },
  dragRow: 1,
  ...over,
});
const kinds = (effects: { kind: string }[]) => effects.map((e) => e.kind);

describe('sheet input', () => {
  it.each([
    ['a quick tap on a text cell opens the editor', 'action', 300, 2, false, ['cancelStroke', 'fieldClick']],
    [
      'Ctrl + quick tap on the duration cycles its display',
      'dur',
      300,
      2,
      true,
      ['cancelStroke', 'cycleDuration'],
    ],
    ['a slow press draws', 'action', 450, 0, false, ['strokeEnd']],
    ['a press that travels draws', 'action', 100, 5, false, ['strokeEnd']],
    ['a tap on the picture cell draws', 'picture', 100, 0, false, ['strokeEnd']],
  ])('%s', (_name, kind, ms, dx, ctrl, expected) => {
    const down = pointerDown(idleGesture, info({ cell: { row: 1, kind } }), ctx());
    expect(kinds(down.effects)).toEqual(['rowPointer', 'capture', 'strokeStart']);
    const up = pointerUp(down.gesture, info({ t: 1000 + ms, sx: 10 + dx, ctrl }), ctx());
    expect(kinds(up.effects)).toEqual(expected);
    expect(up.gesture).toEqual(idleGesture);
  });

  it('never counts a leave as a tap, and the fill tool never opens the editor', () => {
    const down = pointerDown(idleGesture, info(), ctx());
    expect(kinds(pointerUp(down.gesture, info(), ctx(), false).effects)).toEqual(['strokeEnd']);
    const fill = pointerDown(idleGesture, info(), ctx({ tool: 'fill' }));
    expect(kinds(pointerUp(fill.gesture, info(), ctx({ tool: 'fill', stroking: false })).effects)).toEqual(
      [],
    );
  });

  it.each([
    ['in', false, 1.25],
    ['in', true, 0.8],
    ['out', false, 0.8],
  ] as const)('zooms with the %s tool (Alt %s) by %d', (dir, alt, factor) => {
    const r = pointerDown(idleGesture, info({ alt }), ctx({ tool: 'zoom', zoomDir: dir }));
    const zoom = r.effects.find((e) => e.kind === 'zoomAt') as { factor: number };
    expect(zoom.factor).toBeCloseTo(factor);
  });

  it('drops a moved row drag as insert, with Alt as swap, and nothing on its own row', () => {
    const c = ctx({ tool: 'select', stroking: false });
    const down = pointerDown(idleGesture, info({ cell: { row: 0, kind: 'scene' } }), c);
    const moved = pointerMove(down.gesture, info({ dragRow: 2 }), c);
    expect(pointerUp(moved.gesture, info(), c).effects).toContainEqual({
      kind: 'rowDrop',
      from: 0,
      to: 2,
      mode: 'insert',
    });
    const swapped = pointerMove(down.gesture, info({ dragRow: 2, alt: true }), c);
    expect(pointerUp(swapped.gesture, info(), c).effects).toContainEqual({
      kind: 'rowDrop',
      from: 0,
      to: 2,
      mode: 'swap',
    });
    const back = pointerMove(moved.gesture, info({ dragRow: 0 }), c);
    expect(kinds(pointerUp(back.gesture, info(), c).effects)).toEqual(['redraw']);
  });

  it('snaps rotation to 15° steps with Shift', () => {
    const c = ctx({ tool: 'rotate' });
    const down = pointerDown(idleGesture, info({ sx: 200, sy: 100 }), c);
    const move = pointerMove(
      down.gesture,
      info({ sx: 100 + 100 * Math.cos(0.3), sy: 100 + 100 * Math.sin(0.3), shift: true }),
      c,
    );
    const cam = (move.effects[0] as { cam: { rot: number } }).cam;
    expect(cam.rot).toBeCloseTo(Math.PI / 12);
  });

  it('stamps an open text box on the next press and does nothing else', () => {
    const r = pointerDown(idleGesture, info(), ctx({ tool: 'text', textOpen: true, editorOpen: true }));
    expect(kinds(r.effects)).toEqual(['rowPointer', 'commitEdit', 'stampText']);
    expect(r.gesture).toEqual(idleGesture);
  });
});
