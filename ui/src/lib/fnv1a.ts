// 32-bit FNV-1a over a text's UTF-16 code units, as 8 lower-case hex digits: the fingerprint
// of a background-sync payload.
const OFFSET_BASIS = 2166136261;
const PRIME = 16777619;

export function fnv1aHex(text: string): string {
  let hash = OFFSET_BASIS;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    // Math.imul keeps the product modulo 2^32; >>> 0 reads it unsigned.
    hash = Math.imul(hash, PRIME) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}
