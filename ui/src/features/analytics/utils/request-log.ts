// The request log on the page: the plan filter over the fetched rows and ten rows a page.
import type { RequestLogRow } from '@/api/analytics-service';

export type LogFilter = 'all' | 'monthly' | 'weekly' | 'daily';

export const LOG_PAGE_SIZE = 10;

const RULES: Record<Exclude<LogFilter, 'all'>, { tiers: string[]; words: string[] }> = {
  monthly: { tiers: ['PRO_5H', 'PRO_4H'], words: ['月', 'month'] },
  weekly: { tiers: ['WEEK_PRO'], words: ['周', 'week'] },
  daily: { tiers: ['DAY_PASS'], words: ['天', 'day'] },
};

export function matchesLogFilter(row: RequestLogRow, filter: LogFilter): boolean {
  if (filter === 'all') return true;
  const { tiers, words } = RULES[filter];
  const name = row.planName.toLowerCase();
  return tiers.includes(row.planTier) || words.some((word) => name.includes(word));
}

export interface LogPage {
  rows: RequestLogRow[];
  page: number;
  pageCount: number;
  start: number;
  end: number;
  total: number;
}

/** One page of rows; the page is clamped to the pages there are (at least one). */
export function logPage(rows: RequestLogRow[], requestedPage: number): LogPage {
  const total = rows.length;
  const pageCount = Math.max(1, Math.ceil(total / LOG_PAGE_SIZE));
  const page = Math.min(Math.max(1, Math.floor(requestedPage) || 1), pageCount);
  const from = (page - 1) * LOG_PAGE_SIZE;
  const pageRows = rows.slice(from, from + LOG_PAGE_SIZE);
  return { rows: pageRows, page, pageCount, start: total === 0 ? 0 : from + 1, end: from + pageRows.length, total };
}
