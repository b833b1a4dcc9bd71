// One chip per plan when there are several: the default plan starred, a red dot on expired
// plans and a green one on the active plan. A chip shows its plan and makes it the default.
import { Star } from 'lucide-react';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import type { TranslationKey } from '@/i18n/translate';
import type { PlanRecord } from '@/types/account';

const TIER_LABEL: Record<PlanRecord['periodType'], TranslationKey> = {
  day: 'cockpit.plans.tierDaily',
  week: 'cockpit.plans.tierWeek',
  month: 'cockpit.plans.tierMonth',
  addon: 'cockpit.plans.tierMonth',
};

interface PlanChipsProps {
  plans: readonly PlanRecord[];
  shownId: string | undefined;
  defaultPlanId: string | null;
  onChoose: (planId: string) => void;
}

export function PlanChips({ plans, shownId, defaultPlanId, onChoose }: PlanChipsProps) {
  const { t } = useI18n();
  return (
    <div className="flex flex-wrap items-center gap-2" data-testid="plan-chips">
      <span className="text-sm text-muted-foreground">{t('cockpit.plans.myPlansList')}</span>
      {plans.map((plan) => (
        <button
          key={plan.id}
          type="button"
          data-testid={`plan-chip-${plan.id}`}
          aria-pressed={plan.id === shownId}
          onClick={() => onChoose(plan.id)}
          className={cn(
            'inline-flex items-center gap-1.5 rounded-full border px-3 py-1 text-xs transition-colors',
            plan.id === shownId ? 'border-primary bg-accent text-accent-foreground' : 'bg-card hover:bg-muted',
          )}
        >
          {plan.id === defaultPlanId && <Star className="h-3 w-3 fill-amber-400 text-amber-400" />}
          {plan.isExpired ? <span className="h-1.5 w-1.5 rounded-full bg-destructive" /> : plan.active && <span className="h-1.5 w-1.5 rounded-full bg-success" />}
          <span className="max-w-[12rem] truncate">{plan.planName}</span>
          <span className="text-muted-foreground">({t(TIER_LABEL[plan.periodType])})</span>
        </button>
      ))}
    </div>
  );
}
