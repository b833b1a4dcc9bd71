// The preview's footer time: UTC as year-month-day hours:minutes.
const two = (n: number) => String(n).padStart(2, '0');

export function utcStamp(date: Date): string {
  return `${date.getUTCFullYear()}-${two(date.getUTCMonth() + 1)}-${two(date.getUTCDate())} ${two(date.getUTCHours())}:${two(date.getUTCMinutes())}`;
}
