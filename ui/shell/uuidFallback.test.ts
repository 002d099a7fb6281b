import { webcrypto } from 'node:crypto';
import { describe, expect, test } from 'vitest';
import { installRandomUuidFallback, randomUuidFrom, type UuidCrypto } from './uuidFallback';

const filled = (value: number): UuidCrypto => ({
  getRandomValues: (array) => {
    (array as unknown as Uint8Array).fill(value);
    return array;
  },
});

describe('UUID fallback', () => {
  test.each([
    [0x00, '00000000-0000-4000-8000-000000000000'],
    [0xff, 'ffffffff-ffff-4fff-bfff-ffffffffffff'],
    [0x5a, '5a5a5a5a-5a5a-4a5a-9a5a-5a5a5a5a5a5a'],
  ])('sets the version and variant digits over random bytes 0x%s', (value, uuid) => {
    expect(randomUuidFrom(filled(value))).toBe(uuid);
  });

  test('is installed where randomUUID is missing and gives version-4 ids', () => {
    const target: UuidCrypto = { getRandomValues: (array) => webcrypto.getRandomValues(array as never) };
    installRandomUuidFallback(target);
    const ids = new Set(Array.from({ length: 500 }, () => target.randomUUID!()));
    expect(ids.size).toBe(500);
    for (const id of ids)
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(Object.getOwnPropertyDescriptor(target, 'randomUUID')?.configurable).toBe(true);
  });

  test('never replaces a platform randomUUID', () => {
    const platform = () => 'platform';
    const target: UuidCrypto = { ...filled(0), randomUUID: platform };
    installRandomUuidFallback(target);
    expect(target.randomUUID).toBe(platform);
  });
});
