// Comparing the page's version with the service's: "V1.0.26 " and "v1.0.26" are the same.

/** Lower case, trimmed, one leading "v" removed. */
export function normalizeVersion(version: unknown): string {
  const text = typeof version === 'string' ? version.trim().toLowerCase() : '';
  return (text.startsWith('v') ? text.slice(1) : text).trim();
}

/** True when both versions are known and equal after normalisation. */
export function isSameVersion(a: unknown, b: unknown): boolean {
  const left = normalizeVersion(a);
  const right = normalizeVersion(b);
  return left !== '' && right !== '' && left === right;
}
