// Money helpers: the service counts whole cents and answers US dollars.
export function toUsd(cents: number): number {
  return Math.round(cents) / 100;
}

export function toCents(usd: number): number {
  return Math.round(usd * 100);
}
