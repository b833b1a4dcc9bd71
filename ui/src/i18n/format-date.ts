// Dates and times as the chosen language writes them. The Chinese forms are the page's own
// numeric ones ("2026/10/18 13:15"), computed where the record is made; English reads the same
// moment as "Oct 18, 2026, 13:15" (24-hour clock, local time).

const ENGLISH_DAY: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'short', day: 'numeric' };
const ENGLISH: Record<Precision, Intl.DateTimeFormatOptions> = {
  date: ENGLISH_DAY,
  minutes: { ...ENGLISH_DAY, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' },
  seconds: { ...ENGLISH_DAY, hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23' },
};

export type Precision = 'date' | 'minutes' | 'seconds';

/** The moment in the language's form; `chinese` (the numeric form) for zh-CN and zh-TW, and
 *  whenever the moment cannot be read. */
export function localDateTime(
  moment: string | number | undefined | null,
  locale: string,
  chinese: string,
  precision: Precision = 'minutes',
): string {
  if (!locale.startsWith('en') || moment === undefined || moment === null || moment === '') return chinese;
  const at = new Date(moment);
  if (Number.isNaN(at.getTime())) return chinese;
  return at.toLocaleString('en-US', ENGLISH[precision]);
}
