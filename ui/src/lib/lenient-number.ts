// Reading numbers from service replies that may send them as text: "12.5" counts, "", "abc",
// NaN and Infinity do not.

/** The number given as a number or as numeric text, else undefined. */
export function lenientNumber(value: unknown): number | undefined {
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() ? Number(value) : NaN;
  return Number.isFinite(number) ? number : undefined;
}
