import { describe, expect, it } from 'vitest';
import { formatSignedUsd, formatUsd, roundTo } from './money';
import { countdownLine, formatCountdown, formatResetTime, imageCredits, quoteRefill, shareFromUsage } from './quota-math';

describe('shareFromUsage', () => {
  it.each([
    { consumed: 0, quota: 8, used: 0, remaining: 100 },
    { consumed: 0.001, quota: 8, used: 0, remaining: 99.9 },
    { consumed: 2, quota: 8, used: 25, remaining: 75 },
    { consumed: 1, quota: 3, used: 33.3, remaining: 66.7 },
    { consumed: 8, quota: 8, used: 100, remaining: 0 },
    { consumed: 12, quota: 8, used: 150, remaining: 0 },
    { consumed: 7.9999, quota: 8, used: 100, remaining: 0 },
  ])('$consumed of $quota leaves $remaining', ({ consumed, quota, used, remaining }) => {
    expect(shareFromUsage(consumed, quota)).toEqual({ used, remaining });
  });
});

describe('countdown texts', () => {
  it.each([
    [undefined, null],
    [0, null],
    [-5, null],
    [7, '0m 07s'],
    [65, '1m 05s'],
    [3600, '1h 0m 00s'],
    [3 * 3600 + 5 * 60 + 9, '3h 5m 09s'],
    [86_399, '23h 59m 59s'],
    [86_400, '1天 0h 0m'],
    [2 * 86_400 + 3 * 3600 + 15 * 60 + 59, '2天 3h 15m'],
  ])('%s seconds read %s', (seconds, expected) => {
    expect(formatCountdown(seconds)).toBe(expected);
  });

  it('reset times are local month/day hours:minutes and unreadable ones are none', () => {
    expect(formatResetTime(new Date(2026, 0, 5, 7, 3).toISOString())).toBe('01/05 07:03');
    expect(formatResetTime('not a date')).toBeNull();
    expect(formatResetTime(null)).toBeNull();
  });

  it.each([
    { seconds: 3725, at: true, percent: 40, line: '下次重置: 1h 2m 05s (01/05 07:03)' },
    { seconds: 3725, at: true, percent: 99.6, line: '下次刷新: 1h 2m 05s (01/05 07:03)' },
    { seconds: 3725, at: false, percent: 40, line: '下次重置: 1h 2m 05s' },
    { seconds: 0, at: true, percent: 40, line: '下次刷新: 01/05 07:03' },
    { seconds: 0, at: false, percent: 40, line: null },
  ])('line with countdown $seconds, time $at, $percent %', ({ seconds, at, percent, line }) => {
    const resetsAt = at ? new Date(2026, 0, 5, 7, 3).toISOString() : null;
    expect(countdownLine(seconds, resetsAt, percent)).toBe(line);
  });
});

describe('image credits', () => {
  it.each([
    { quota: 2000, used: 150, remaining: 1850, percent: 93 },
    { quota: undefined, used: undefined, remaining: 2000, percent: 100 },
    { quota: 100, used: 250, remaining: 0, percent: 0 },
    { quota: 0, used: 0, remaining: 0, percent: 0 },
    { quota: 100, used: -20, remaining: 100, percent: 100 },
  ])('$used of $quota', ({ quota, used, remaining, percent }) => {
    expect(imageCredits(quota, used)).toMatchObject({ remaining, percent });
  });
});

describe('refill quote', () => {
  it.each([
    { available: 42.5, type: '5h', balance: 10, cost: 1.15, deficit: 57.5, payable: true, after: 8.85 },
    { available: 99.4, type: '5h', balance: 10, cost: 0.01, deficit: 0.6, payable: true, after: 9.99 },
    { available: 99.9, type: '5h', balance: 10, cost: 0, deficit: 0.1, payable: true, after: 10 },
    { available: 100, type: '5h', balance: 10, cost: 0.5, deficit: 0, payable: true, after: 9.5 },
    { available: 0, type: 'week', balance: 10, cost: 8, deficit: 100, payable: true, after: 2 },
    { available: 40, type: 'month', balance: 10, cost: 15, deficit: 60, payable: false, after: 10 },
    { available: 0, type: 'month', balance: 25, cost: 25, deficit: 100, payable: true, after: 0 },
  ] as const)('$type at $available % costs $cost', ({ available, type, balance, cost, deficit, payable, after }) => {
    expect(quoteRefill(available, type, balance)).toEqual({ available, deficit, cost, payable, balanceAfter: after });
  });
});

describe('money texts', () => {
  it.each([
    [1.005, '1.01'],
    [-0.001, '0.00'],
    [Number.NaN, '0.00'],
    [Number.POSITIVE_INFINITY, '0.00'],
    [101.85, '101.85'],
  ])('%s reads %s', (value, expected) => {
    expect(formatUsd(value)).toBe(expected);
  });

  it.each([
    [-1.15, '-$1.15'],
    [10, '+$10.00'],
    [0, '$0.00'],
    [-0.004, '$0.00'],
    [Number.NaN, '$0.00'],
  ])('a change of %s reads %s', (value, expected) => {
    expect(formatSignedUsd(value)).toBe(expected);
  });

  it('rounds half away from zero without binary drift', () => {
    expect(roundTo(0.125, 2)).toBe(0.13);
    expect(roundTo(-0.125, 2)).toBe(-0.13);
    expect(roundTo(57.49999999, 1)).toBe(57.5);
  });
});
