import { describe, expect, test } from 'vitest';
import { createSerialQueue } from '../editor/serialQueue';
import { refImportInLane } from './importRoad';

describe('reference pictures imported into a saved project', () => {
  test('wait for a save already in the lane, and a save queued after them waits for the copy', async () => {
    const lane = createSerialQueue();
    const order: string[] = [];
    let finishSave!: () => void;
    const save = lane(() =>
      new Promise<void>((resolve) => (finishSave = resolve)).then(() => void order.push('save 1')),
    );
    const copy = refImportInLane(lane, async (dir, _data, name) => void order.push(`import ${dir} ${name}`));
    const imported = copy('/w/Film', 'data:image/png;base64,AA==', 'Layout.png', 'k1');
    const next = lane(() => void order.push('save 2'));
    await Promise.resolve();
    expect(order).toEqual([]);
    finishSave();
    await Promise.all([save, imported, next]);
    expect(order).toEqual(['save 1', 'import /w/Film Layout.png', 'save 2']);
  });

  test('without an import road nothing is copied and nothing fails', async () => {
    await expect(
      refImportInLane(createSerialQueue(), undefined)('/w', 'data:', 'x', 'k'),
    ).resolves.toBeNull();
  });
});
