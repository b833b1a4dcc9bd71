// Compact numbers, the cache hit badge and a log row's cache note.
import { describe, expect, it } from 'vitest';
import { emptyKpi } from '@/api/analytics-service';
import { cacheHitBadge, cacheNote, compactNumber, withSeparators } from './figures';

describe('numbers', () => {
  it.each([
    [1_234_567, '1.23M'],
    [1_000_000, '1.00M'],
    [999_999, '1000.0k'],
    [5_300, '5.3k'],
    [1_000, '1.0k'],
    [999, '999'],
    [0, '0'],
  ])('%d reads %s', (value, shown) => expect(compactNumber(value)).toBe(shown));

  it.each([
    [1234567, '1,234,567'],
    [12.5, '12.5'],
    [NaN, '0'],
  ])('%d with separators reads %s', (value, shown) => expect(withSeparators(value)).toBe(shown));
});

describe('cache hit badge', () => {
  const kpi = (fields: { rate?: number; cache?: number; input?: number }) => ({
    ...emptyKpi(),
    cacheHitRatePercent: fields.rate,
    cacheDetail: { cache: fields.cache ?? 0, reasoning: 0 },
    tokensDetail: { input: fields.input ?? 0, output: 0 },
  });
  it.each([
    ['the service rate', { rate: 42.5, cache: 1, input: 2 }, 42.5],
    ['a zero service rate falls back to the tokens', { rate: 0, cache: 150, input: 200 }, 75],
    ['the tokens, capped at 100', { cache: 500, input: 200 }, 100],
    ['the tokens, one decimal', { cache: 1, input: 3 }, 33.3],
    ['no cache', { input: 200 }, null],
    ['no input', { cache: 20 }, null],
    ['a tiny share that rounds to 0', { cache: 1, input: 100_000 }, null],
  ])('%s', (_name, fields, badge) => expect(cacheHitBadge(kpi(fields))).toBe(badge));
});

describe('cache note', () => {
  it.each([
    [1_500, 75, '(Cache 1.5k · 75%)'],
    [800, 40, '(Cache 800 · 40%)'],
    [1_500, undefined, '(Cache 1.5k)'],
    [1_500, 0, '(Cache 1.5k)'],
    [0, 50, null],
  ])('%d cached at %s%% reads %s', (cached, rate, note) => expect(cacheNote(cached, rate)).toBe(note));
});
