// The thresholds of the default plan's 5-hour window: each announced once per window, the most
// severe when several are crossed at once, re-armed only by a refill (a climb of ten points, not
// the rolling window's wobble), and the refill itself.
import { describe, expect, it } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import { readAlertMemory, stepAlerts, type AlertMemory, type QuotaAlert } from './quota-alerts';

function run(shares: number[], start?: AlertMemory): (QuotaAlert | null)[] {
  let memory = start;
  return shares.map((share) => {
    const step = stepAlerts(memory, share);
    memory = step.memory;
    return step.alert;
  });
}

describe('stepAlerts', () => {
  it.each<[string, number[], (QuotaAlert | null)[]]>([
    ['falling through a window, used up, then refilled', [100, 50, 19, 15, 4, 3, 0, 0, 100],
      [null, null, 'below20', null, 'below5', null, null, null, 'refilled']],
    ['a first sight below both thresholds tells the most severe once', [3, 2, 0], ['below5', null, null]],
    ['a first sight below 20 %', [15, 12], ['below20', null]],
    ['exactly 20 % and 5 % are not below', [20, 5, 4], [null, 'below20', 'below5']],
    ['a refill bought mid-window arms the thresholds again', [19, 100, 19, 4], ['below20', null, 'below20', 'below5']],
    ['a window that refills only partly is one refill notice', [0, 15, 14, 3], ['below5', 'refilled', null, 'below5']],
    ['a window still above 20 % after a refill tells nothing more', [0, 60, 30], ['below5', 'refilled', null]],
    ['a rolling share wobbling around 20 % tells once', [19, 21, 19, 22, 18, 29, 19], ['below20', null, null, null, null, null, null]],
    ['a climb of ten points over 20 % arms it again', [19, 30, 19], ['below20', null, 'below20']],
    ['a rolling share wobbling around 5 % tells once', [4, 6, 4, 7, 3], ['below5', null, null, null, null]],
    ['a used-up window wobbling by a point is no refill', [0, 1, 0, 2, 0, 9], ['below5', null, null, null, null, null]],
    ['a used-up window climbing ten points is one refill', [0, 2, 10, 4, 0, 1], ['below5', null, 'refilled', 'below5', null, null]],
  ])('%s', (_case, shares, alerts) => {
    expect(run(shares)).toEqual(alerts);
  });

  it('picks up from a remembered window: nothing twice, a refill told after a restart', () => {
    expect(run([12, 10], { fired: [20], exhausted: false })).toEqual([null, null]);
    expect(run([100], { fired: [20, 5], exhausted: true })).toEqual(['refilled']);
  });
});

describe('readAlertMemory', () => {
  it('keeps the readable entries and drops the rest', () => {
    localStorage.setItem(
      StorageKeys.quotaAlertMemory,
      JSON.stringify({ a: { fired: [20], exhausted: false }, b: { fired: 'x', exhausted: false }, c: null, d: { fired: [] } }),
    );
    expect(readAlertMemory()).toEqual({ a: { fired: [20], exhausted: false } });
    localStorage.setItem(StorageKeys.quotaAlertMemory, '[1,2]');
    expect(readAlertMemory()).toEqual({});
  });
});
