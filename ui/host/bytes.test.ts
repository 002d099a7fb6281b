import { afterEach, describe, expect, test } from 'vitest';
import { base64ToBytes, bytesToBase64, invokeForBytes, invokeWithBody } from './bytes';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';

let fake: FakeBridge | undefined;
afterEach(() => fake?.remove());

describe('Base64 of file bytes', () => {
  test('100000 bytes encode in slices to the same text as the whole array at once, and decode back', () => {
    const bytes = Uint8Array.from({ length: 100000 }, (_, i) => (i * 7919 + (i >> 8)) & 0xff);
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString('base64'));
    expect(base64ToBytes(text)).toEqual(bytes);
  });

  test.each([
    [[], ''],
    [[0], 'AA=='],
    [[0xff, 0xfe], '//4='],
    [[1, 2, 3], 'AQID'],
  ])('%j is %j with padding', (values, text) => {
    expect(bytesToBase64(Uint8Array.from(values))).toBe(text);
    expect(Array.from(base64ToBytes(text))).toEqual(values);
  });

  test('text that is not Base64 fails with the decoding error', () => {
    expect(() => base64ToBytes('a*b')).toThrow();
  });
});

describe('invokeForBytes', () => {
  test.each([
    ['a Uint8Array', () => Uint8Array.of(1, 2, 255)],
    ['an ArrayBuffer', () => Uint8Array.of(1, 2, 255).buffer],
    ['an array of numbers', () => [1, 2, 255]],
  ])('gives a Uint8Array when the bridge delivers %s', async (_, answer) => {
    fake = installFakeBridge(answer);
    const bytes = await invokeForBytes('read_project_file', { dir: '/p', relPath: 'pages/a.png' });
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(Array.from(bytes)).toEqual([1, 2, 255]);
    expect(fake.calls).toEqual([
      { command: 'read_project_file', args: { dir: '/p', relPath: 'pages/a.png' } },
    ]);
  });

  test('a failed call rejects with the host text unchanged', async () => {
    fake = installFakeBridge(() => Promise.reject('Not found: /p/pages/a.png'));
    await expect(invokeForBytes('read_project_file', { dir: '/p', relPath: 'pages/a.png' })).rejects.toBe(
      'Not found: /p/pages/a.png',
    );
  });
});

describe('invokeWithBody', () => {
  test('sends the bytes as the body and each header value URI-component encoded, in the given order', async () => {
    fake = installFakeBridge(() => 'pages/ab12.png');
    const body = Uint8Array.of(9, 8, 7);
    const answer = await invokeWithBody('save_put_bytes', body, {
      'x-dir': 'C:\\Users\\mika\\絵コンテ',
      'x-rel': 'pages/a b+c%.png',
    });
    expect(answer).toBe('pages/ab12.png');
    const [call] = fake.calls;
    expect(call.command).toBe('save_put_bytes');
    expect(call.args).toBe(body);
    const headers = call.options!.headers!;
    expect(Object.keys(headers)).toEqual(['x-dir', 'x-rel']);
    expect(headers['x-dir']).toBe('C%3A%5CUsers%5Cmika%5C%E7%B5%B5%E3%82%B3%E3%83%B3%E3%83%86');
    expect(headers['x-rel']).toBe('pages%2Fa%20b%2Bc%25.png');
    expect(decodeURIComponent(headers['x-dir'])).toBe('C:\\Users\\mika\\絵コンテ');
  });

  test('a header holding a lone surrogate fails before any call is made', async () => {
    fake = installFakeBridge();
    const sending = invokeWithBody('autosave_put_bytes', new Uint8Array(1), { 'x-rel': 'pages/\ud800.png' });
    await expect(sending).rejects.toThrow(URIError);
    expect(fake.calls).toEqual([]);
  });

  test('the host error reaches the caller unchanged', async () => {
    fake = installFakeBridge(() => Promise.reject('expected raw bytes'));
    await expect(
      invokeWithBody('write_binary_bytes', new Uint8Array(0), { 'x-path': '/o.mp4' }),
    ).rejects.toBe('expected raw bytes');
  });
});
