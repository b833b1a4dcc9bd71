// Money and percent arithmetic shared by the screens: rounding that does not drift on binary
// fractions, and dollar texts that never read NaN, Infinity or -0.00.

/** A finite number, or undefined for anything else (absent, text, NaN, Infinity). */
export function finiteNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

/** Rounds half away from zero to the given decimals, correcting the binary error first (1.005 → 1.01). */
export function roundTo(value: number, decimals: number): number {
  if (!Number.isFinite(value)) return 0;
  const factor = 10 ** decimals;
  const scaled = Number((Math.abs(value) * factor).toPrecision(12));
  const rounded = (Math.sign(value) * Math.round(scaled)) / factor;
  return rounded === 0 ? 0 : rounded;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** "12.50": two decimals, rounded to the cent; a value that is no number reads as 0. */
export function formatUsd(value: number): string {
  return roundTo(value, 2).toFixed(2);
}

/** A change of money: "-$1.15", "+$10.00", or "$0.00" for nothing (also for a sub-cent change). */
export function formatSignedUsd(value: number): string {
  const cents = roundTo(value, 2);
  if (cents === 0) return '$0.00';
  return `${cents < 0 ? '-' : '+'}$${Math.abs(cents).toFixed(2)}`;
}
