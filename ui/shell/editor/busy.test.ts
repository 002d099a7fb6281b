import { describe, expect, it } from 'vitest';
import { runBusy, type BusyContext } from './busy';

function context() {
  const labels: (string | null)[] = [];
  const messages: [string, boolean | undefined][] = [];
  let refreshed = 0;
  const ctx: BusyContext = {
    setBusyLabel: (l) => void labels.push(l),
    t: (key, values) => `${key} ${JSON.stringify(values ?? {})}`,
    showMessage: async (m, e) => void messages.push([m, e]),
    refreshTarget: () => void refreshed++,
  };
  return { ctx, labels, messages, refreshed: () => refreshed };
}

describe('busy overlay', () => {
  it('shows the label with whole percent while the work reports progress, then hides it', async () => {
    const { ctx, labels, messages, refreshed } = context();
    const result = await runBusy(ctx, 'Generating cuts', async (progress) => {
      progress(0.456);
      return 7;
    });
    expect(result).toBe(7);
    expect(labels).toEqual(['Generating cuts', 'Generating cuts 46%', null]);
    expect(messages).toEqual([]);
    expect(refreshed()).toBe(1);
  });

  it('reports a failure as an error box and still hides the overlay', async () => {
    const { ctx, labels, messages, refreshed } = context();
    const result = await runBusy(ctx, 'Work', async () => {
      throw new Error('disk full');
    });
    expect(result).toBeNull();
    expect(messages).toEqual([['app.jobFailed {"label":"Work","error":"disk full"}', true]]);
    expect(labels.at(-1)).toBeNull();
    expect(refreshed()).toBe(1);
  });
});
