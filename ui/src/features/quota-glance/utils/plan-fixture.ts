// A text plan as the cockpit maps it, for the quota glance's tests: 42.4 % of its 5-hour
// window left, refilling in 2 h 15 min.
import type { PlanRecord } from '@/types/account';

export function textPlan(overrides: Partial<PlanRecord> = {}): PlanRecord {
  return {
    id: 'sub_1',
    planName: '双模月度尊享订阅',
    periodType: 'month',
    active: true,
    isExpired: false,
    modality: 'text',
    sliding5hQuota: { percent: 42.4, resetCountdownSeconds: 8100 },
    resetCountdownSeconds: 8100,
    ...overrides,
  };
}
