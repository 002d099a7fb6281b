import { expect, test } from 'vitest';
import { UndoManager } from '../../model/undo';
import { runHistory, type HistoryContext } from './history';
import { createSerialQueue } from '../../editor/serialQueue';

function context(undo: UndoManager) {
  const log: string[] = [];
  const ctx: HistoryContext = {
    undo,
    lane: createSerialQueue(),
    refreshTarget: () => void log.push('refresh'),
    logError: (tag, error) => void log.push(`log ${tag}: ${(error as Error).message}`),
    t: (key, values) => `${key} ${JSON.stringify(values)}`,
    showMessage: async (message, error) => void log.push(`message ${message} ${error}`),
  };
  return { ctx, log };
}

test('undo runs the entry in the lane and points the engine at the canvas again; nothing to undo does nothing', async () => {
  const undo = new UndoManager();
  const { ctx, log } = context(undo);
  const order: string[] = [];
  undo.push({
    label: 'x',
    bytes: 0,
    undo: () => void order.push('undo'),
    redo: () => void order.push('redo'),
  });
  const running = ctx.lane(async () => void order.push('save'));
  await expect(runHistory(ctx, 'undo')).resolves.toBe(true);
  await running;
  expect(order).toEqual(['save', 'undo']);
  expect(log).toEqual(['refresh']);
  await expect(runHistory(ctx, 'undo')).resolves.toBe(false);
  expect(log).toEqual(['refresh']);
});

test('a failing redo is logged and shown, and the target is set again', async () => {
  const undo = new UndoManager();
  const { ctx, log } = context(undo);
  undo.push({
    label: 'x',
    bytes: 0,
    undo: () => undefined,
    redo: () => {
      throw new Error('page gone');
    },
  });
  await runHistory(ctx, 'undo');
  await expect(runHistory(ctx, 'redo')).resolves.toBe(false);
  expect(log).toEqual([
    'refresh',
    'log redo failed: page gone',
    'message app.historyFailed {"error":"page gone"} true',
    'refresh',
  ]);
});

test.each([
  ['an entry that waits runs under the busy overlay', true, ['app.busy.undo undefined', null]],
  ['an entry done at once shows no overlay', false, []],
] as const)('%s', async (_name, waits, shown) => {
  const undo = new UndoManager();
  const { ctx } = context(undo);
  const busy: (string | null)[] = [];
  ctx.showBusy = (label) => void busy.push(label);
  const wait = () => new Promise<void>((done) => setTimeout(done, 5));
  undo.push({ label: 'x', bytes: 0, undo: waits ? wait : () => undefined, redo: () => undefined });
  await expect(runHistory(ctx, 'undo')).resolves.toBe(true);
  expect(busy).toEqual(shown);
});
