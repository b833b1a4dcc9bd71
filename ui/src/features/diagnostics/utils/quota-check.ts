// The network check's quota item: the default plan is loaded, not expired, and every quota
// window the service reported for it still has something left.
import type { TranslationKey } from '@/i18n/translate';
import type { PlanRecord } from '@/types/account';

export interface QuotaCheck {
  ok: boolean;
  detailKey: TranslationKey;
  percent?: number;
}

export function checkQuota(plan: PlanRecord | undefined): QuotaCheck {
  if (!plan) return { ok: false, detailKey: 'cockpit.diagnostics.noPlan' };
  if (plan.isExpired) return { ok: false, detailKey: 'cockpit.diagnostics.planExpired' };
  const windows = [plan.sliding5hQuota, plan.weeklyQuota, plan.monthlyQuota].filter((window) => window !== undefined);
  if (windows.length === 0) return { ok: false, detailKey: 'cockpit.diagnostics.noPlan' };
  const least = Math.min(...windows.map((window) => window.percent));
  if (!(least > 0)) return { ok: false, detailKey: 'cockpit.diagnostics.quotaEmpty', percent: 0 };
  return { ok: true, detailKey: 'cockpit.diagnostics.quotaLeft', percent: Math.min(100, Math.ceil(least)) };
}
