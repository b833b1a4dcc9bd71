import { describe, expect, it } from 'vitest';
import { localDateTime } from './format-date';

describe('localDateTime', () => {
  const moment = new Date(2026, 9, 18, 13, 5, 9).toISOString();

  it.each([
    ['zh-CN', '2026/10/18 13:05'],
    ['zh-TW', '2026/10/18 13:05'],
    ['en-US', 'Oct 18, 2026, 13:05'],
  ])('%s reads %s', (locale, text) => {
    expect(localDateTime(moment, locale, '2026/10/18 13:05')).toBe(text);
  });

  it('adds seconds or leaves the time out on request, and keeps the numeric form for what cannot be read', () => {
    expect(localDateTime(moment, 'en-US', '-', 'seconds')).toBe('Oct 18, 2026, 13:05:09');
    expect(localDateTime(moment, 'en-US', '-', 'date')).toBe('Oct 18, 2026');
    expect(localDateTime('not a date', 'en-US', '2099/12/31 23:59')).toBe('2099/12/31 23:59');
    expect(localDateTime(undefined, 'en-US', '-')).toBe('-');
  });

  it('midnight reads 00, not 24', () => {
    expect(localDateTime(new Date(2027, 0, 5, 0, 59).toISOString(), 'en-US', '')).toBe('Jan 5, 2027, 00:59');
  });
});
