// The sync fingerprint's hash: published FNV-1a values, UTF-16 code units, and distinct
// fingerprints for the synced clients.
import { describe, expect, it } from 'vitest';
import { fnv1aHex } from './fnv1a';

describe('fnv1aHex', () => {
  it.each([
    ['', '811c9dc5'],
    ['a', 'e40c292c'],
    ['foobar', 'bf9cf968'],
  ])('hashes %j to the published FNV-1a value', (text, hash) => {
    expect(fnv1aHex(text)).toBe(hash);
  });

  it('hashes UTF-16 code units, a surrogate pair as two', () => {
    // Reference values computed over the UTF-16LE units of each text.
    expect(fnv1aHex('配置')).toBe('f99bd8c2');
    expect(fnv1aHex('😀')).toBe('cb31c4b8');
  });

  it('gives the three synced clients different fingerprints of one payload', () => {
    const hashes = new Set(['codex', 'opencode', 'clawbot'].map((id) => fnv1aHex(`${id}|{}`)));
    expect(hashes.size).toBe(3);
  });
});
