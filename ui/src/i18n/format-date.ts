// Dates and times as the chosen language writes them. The Chinese forms are the page's own
// numeric ones ("2026/10/18 13:15"), computed where the record is made; English reads the same
// moment as "Oct 18, 2026, 13:15" (24-hour clock, local time).

const ENGLISH_DATE: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' };

/** The moment in the language's form; `chinese` (the numeric form) for zh-CN and zh-TW, and
 *  whenever the moment cannot be read. */
export function localDateTime(moment: string | number | undefined | null, locale: string, chinese: string, withSeconds = false): string {
  if (!locale.startsWith('en') || moment === undefined || moment === null || moment === '') return chinese;
  const at = new Date(moment);
  if (Number.isNaN(at.getTime())) return chinese;
  return at.toLocaleString('en-US', withSeconds ? { ...ENGLISH_DATE, second: '2-digit' } : ENGLISH_DATE);
}
