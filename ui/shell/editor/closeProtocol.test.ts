import { describe, expect, test } from 'vitest';
import { answerCloseRequest, quitApp, type QuitContext } from './closeProtocol';
import { createLeaveGuard } from './leaveGuard';
import { createSerialQueue } from '../../editor/serialQueue';
import { fakeInvoke } from '../../testing/fakeInvoke';

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

function quitContext(dirty: boolean, answer: () => Promise<boolean>) {
  const log: string[] = [];
  const lane = createSerialQueue();
  const ctx: QuitContext = {
    confirmLeave: createLeaveGuard({
      isDirty: () => dirty,
      askConfirm: (message) => {
        log.push(`ask ${message}`);
        return answer();
      },
    }),
    lane,
    invoke: fakeInvoke(async (command, args) => {
      log.push(args === undefined ? command : `${command} ${JSON.stringify(args)}`);
      if (command === 'quit_app') throw new Error('host gone');
      return null;
    }),
    t: (key) => key,
  };
  return { ctx, log, lane };
}

describe('quitting', () => {
  test('a close request is acknowledged before anything is asked, and a clean document quits at once', async () => {
    const { ctx, log } = quitContext(false, async () => true);
    await expect(answerCloseRequest(ctx, 4)).resolves.toBe(true);
    expect(log).toEqual(['close_ack {"id":4}', 'quit_app']);
  });

  test('a declined question keeps the program', async () => {
    const { ctx, log } = quitContext(true, async () => false);
    await expect(quitApp(ctx)).resolves.toBe(false);
    expect(log).toEqual(['ask app.confirmQuit']);
  });

  test('Exit waits for the operation running in the lane, also when that operation fails', async () => {
    const { ctx, log, lane } = quitContext(true, async () => true);
    let finish!: () => void;
    const running = lane(
      () => new Promise<void>((_resolve, reject) => (finish = () => reject(new Error('save failed')))),
    );
    running.catch(() => undefined);
    const quitting = quitApp(ctx);
    await tick();
    expect(log).toEqual(['ask app.confirmQuit']);
    finish();
    await quitting;
    expect(log).toEqual(['ask app.confirmQuit', 'quit_app']);
  });

  test('a second leave question while one is open is refused; the next one after it is asked again', async () => {
    let answer!: (ok: boolean) => void;
    const { ctx, log } = quitContext(true, () => new Promise<boolean>((resolve) => (answer = resolve)));
    const first = ctx.confirmLeave('first');
    await expect(ctx.confirmLeave('second')).resolves.toBe(false);
    answer(true);
    await expect(first).resolves.toBe(true);
    const third = ctx.confirmLeave('third');
    answer(false);
    await expect(third).resolves.toBe(false);
    expect(log).toEqual(['ask first', 'ask third']);
  });

  test('a failing question reaches the caller and does not leave the guard closed', async () => {
    let fail = true;
    const guard = createLeaveGuard({
      isDirty: () => true,
      askConfirm: async () => {
        if (fail) throw new Error('no box');
        return true;
      },
    });
    await expect(guard('q')).rejects.toThrow('no box');
    fail = false;
    await expect(guard('q')).resolves.toBe(true);
  });
});
