// Bytes between the page and the host: raw bodies with percent-encoded path headers, byte
// answers, and the Base64 text of files carried inside JSON.

import type { ByteAnswerCommands, ByteBodyCommands } from './commands';
import { bridgeCall } from './host';

/**
 * Sends `bytes` as the raw body of `command`, each header value URI-component encoded. A value
 * that cannot be encoded (a lone surrogate) fails before anything is sent.
 */
export async function invokeWithBody<C extends keyof ByteBodyCommands>(
  command: C,
  bytes: Uint8Array,
  headers: Record<ByteBodyCommands[C]['headers'], string>,
): Promise<ByteBodyCommands[C]['answer']> {
  const encoded: Record<string, string> = {};
  for (const [name, value] of Object.entries<string>(headers)) encoded[name] = encodeURIComponent(value);
  return bridgeCall(command, bytes, { headers: encoded }) as Promise<ByteBodyCommands[C]['answer']>;
}

/** Calls a command that answers bytes; the answer is a Uint8Array whatever form the bridge delivered. */
export async function invokeForBytes<C extends keyof ByteAnswerCommands>(
  command: C,
  args: ByteAnswerCommands[C],
): Promise<Uint8Array> {
  const answer = (await bridgeCall(command, args)) as Uint8Array | ArrayBuffer | number[];
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  return Uint8Array.from(answer);
}

// Bounded so that the characters of one slice fit into a single call's argument list.
const sliceLength = 32768;

/** Standard Base64 with "=" padding. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let start = 0; start < bytes.length; start += sliceLength) {
    binary += String.fromCharCode(...bytes.subarray(start, start + sliceLength));
  }
  return btoa(binary);
}

/** The bytes of a Base64 text; text that is not Base64 fails with the platform's decoding error. */
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
