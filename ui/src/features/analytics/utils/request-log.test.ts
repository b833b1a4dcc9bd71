// The log's plan filter and its pages of ten rows.
import { describe, expect, it } from 'vitest';
import { mapRequestLogRow } from '@/api/analytics-service';
import { logPage, matchesLogFilter, type LogFilter } from './request-log';

const row = (planName: string, planTier: string) => mapRequestLogRow({ planName, planTier });

describe('filter', () => {
  it.each([
    ['Pro Weekly', 'PRO_5H', ['all', 'monthly', 'weekly']],
    ['双模月度尊享订阅', 'WEEK_PRO', ['all', 'monthly', 'weekly']],
    ['全能周度冲刺卡', 'WEEK_PRO', ['all', 'weekly']],
    ['极速畅享日卡', 'DAY_PASS', ['all', 'daily']],
    ['7天体验', 'X', ['all', 'daily']],
    ['Sunday special', 'X', ['all', 'daily']],
    ['Legacy', 'PRO_4H', ['all', 'monthly']],
    ['GPT 生图专属月卡', 'IMAGE_CREDITS', ['all', 'monthly']],
    ['Image credits', 'IMAGE_CREDITS', ['all']],
  ])('%s (%s) passes %j', (name, tier, passes) => {
    const filters: LogFilter[] = ['all', 'monthly', 'weekly', 'daily'];
    expect(filters.filter((filter) => matchesLogFilter(row(name, tier), filter))).toEqual(passes);
  });
});

describe('pages', () => {
  const rows = Array.from({ length: 23 }, (_, index) => mapRequestLogRow({ id: `r${index}` }));
  it.each([
    [1, 1, 1, 10, ['r0', 'r9']],
    [3, 3, 21, 23, ['r20', 'r22']],
    [9, 3, 21, 23, ['r20', 'r22']],
    [0, 1, 1, 10, ['r0', 'r9']],
  ])('page %d shows page %d, rows %d to %d', (requested, page, start, end, [first, last]) => {
    const shown = logPage(rows, requested);
    expect(shown).toMatchObject({ page, start, end, total: 23, pageCount: 3 });
    expect(shown.rows[0]!.id).toBe(first);
    expect(shown.rows.at(-1)!.id).toBe(last);
  });

  it('an empty log is one page from 0 to 0', () => {
    expect(logPage([], 4)).toEqual({ rows: [], page: 1, pageCount: 1, start: 0, end: 0, total: 0 });
  });
});
