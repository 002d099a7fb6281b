// Web views outside a secure context lack crypto.randomUUID; every document id is made with
// it, so the page supplies one there.

/** The part of the platform's crypto object the fallback needs and fills in. */
export interface UuidCrypto {
  getRandomValues<T extends ArrayBufferView>(array: T): T;
  randomUUID?: () => string;
}

/** A version-4 UUID in text form, drawn from the given random source. */
export function randomUuidFrom(source: UuidCrypto): string {
  const bytes = source.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** Defines `randomUUID` on the crypto object when it has none; a platform one is never replaced. */
export function installRandomUuidFallback(target: UuidCrypto | undefined): void {
  if (!target || typeof target.randomUUID === 'function') return;
  Object.defineProperty(target, 'randomUUID', {
    configurable: true,
    writable: true,
    value: () => randomUuidFrom(target),
  });
}
