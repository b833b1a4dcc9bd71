// The quota part of a plan card: up to three windows (5-hour, week, month) with their share,
// reset button and countdown line, or, for image plans, the credits left. The default plan's
// 5-hour line follows the page's second hand on its own, so that a tick changes that line's
// text alone.
import { useRef } from 'react';
import { Button } from '@/components/ui/button';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import type { Translator } from '@/i18n/translate';
import { countdownLine, imageCredits, shownPercent, type RefillQuotaType } from '@/lib/quota-math';
import { tickingSeconds, useAppStore } from '@/stores/app-store';
import type { PlanRecord } from '@/types/account';
import { useSecondHandText } from '../hooks/use-second-hand-text';

const countsDown = (plan: PlanRecord) => tickingSeconds(plan) > 0;

function ticked(plan: PlanRecord, lag: number): number | undefined {
  return countsDown(plan) ? Math.max(0, tickingSeconds(plan) - lag) : plan.resetCountdownSeconds;
}

/** The 5-hour window's line, its countdown `lag` seconds further on when it ticks. */
export function fiveHourLine(plan: PlanRecord, t: Translator, lag = 0): string | null {
  return countdownLine(ticked(plan, lag), plan.sliding5hQuota?.windowResetsAt, plan.sliding5hQuota?.percent ?? 100, t);
}

interface Row {
  type: RefillQuotaType;
  label: string;
  percent: number;
  resettable: boolean;
  line: string | null;
  /** The line moves with the page's second hand. */
  ticking: boolean;
}

export function quotaRowsOf(plan: PlanRecord, t: Translator): Row[] {
  const live = !plan.isExpired;
  const fiveHour = plan.sliding5hQuota?.percent ?? 100;
  const weekly = plan.weeklyQuota?.percent ?? 100;
  const weekSpent = plan.periodType === 'week' && weekly <= 0;
  const rows: Row[] = [
    {
      type: '5h',
      label: t('cockpit.planCard.quota5h'),
      percent: fiveHour,
      resettable: live && shownPercent(fiveHour) < 100 && !weekSpent,
      line: fiveHourLine(plan, t),
      ticking: countsDown(plan),
    },
  ];
  if (plan.periodType === 'week' || plan.periodType === 'month') {
    rows.push({
      type: 'week',
      label: t('cockpit.planCard.quotaWeek'),
      percent: weekly,
      resettable: plan.periodType === 'month' && live && shownPercent(weekly) < 100,
      line: weekSpent
        ? t('cockpit.planCard.weekExhausted')
        : countdownLine(plan.weeklyQuota?.resetCountdownSeconds, plan.weeklyQuota?.weeklyResetsAt, weekly, t),
      ticking: false,
    });
  }
  if (plan.periodType === 'month') {
    const monthly = plan.monthlyQuota?.percent ?? 100;
    rows.push({ type: 'month', label: t('cockpit.planCard.quotaMonth'), percent: monthly, resettable: live && shownPercent(monthly) < 100, line: null, ticking: false });
  }
  return rows;
}

function Bar({ percent, tone }: { percent: number; tone: string }) {
  return (
    <div className="h-2 overflow-hidden rounded-full bg-muted">
      <div className={cn('h-full rounded-full transition-[width] duration-500', tone)} style={{ width: `${percent}%` }} />
    </div>
  );
}

const toneOf = (percent: number) => (percent >= 50 ? 'bg-success' : percent >= 20 ? 'bg-warning' : 'bg-destructive');

const LINE_CLASS = 'mt-1 text-xs text-muted-foreground';
// The ticking line changes every second: one line high and closed off (contain), its redraw
// lays out nothing around it.
const TICKING_LINE_CLASS = `${LINE_CLASS} h-4 truncate [contain:strict]`;

function FiveHourLine({ plan }: { plan: PlanRecord }) {
  const { t } = useI18n();
  const ref = useRef<HTMLParagraphElement>(null);
  const line = useSecondHandText(ref, (lag) => fiveHourLine(plan, t, lag) ?? '');
  return (
    line && (
      <p ref={ref} className={TICKING_LINE_CLASS} data-testid="quota-5h-line">
        {line}
      </p>
    )
  );
}

export function QuotaRows({ plan }: { plan: PlanRecord }) {
  const { t } = useI18n();
  const openWalletDialog = useAppStore((s) => s.openWalletDialog);
  return (
    <div className="space-y-4">
      {quotaRowsOf(plan, t).map((row) => {
        const shown = shownPercent(row.percent);
        return (
          <div key={row.type} data-testid={`quota-${row.type}`}>
            <div className="mb-1.5 flex items-center justify-between gap-2 text-sm">
              <span className="font-medium">{row.label}</span>
              <span className="flex items-center gap-2">
                <span className="font-semibold tabular-nums" data-testid={`quota-${row.type}-percent`}>
                  {shown}%
                </span>
                <span className="text-xs text-muted-foreground">{t('cockpit.planCard.remainingUsed', { used: 100 - shown })}</span>
                {row.resettable && (
                  <Button
                    size="sm"
                    variant="outline"
                    className="h-6 px-2 text-[11px]"
                    data-testid={`quota-${row.type}-reset`}
                    onClick={() => openWalletDialog({ kind: 'quota-reset', planId: plan.id, quotaType: row.type })}
                  >
                    {t('cockpit.plans.resetBtn')}
                  </Button>
                )}
              </span>
            </div>
            <Bar percent={plan.isExpired ? 0 : shown} tone={toneOf(shown)} />
            {row.ticking ? (
              <FiveHourLine plan={plan} />
            ) : (
              row.line && (
                <p className={LINE_CLASS} data-testid={`quota-${row.type}-line`}>
                  {row.line}
                </p>
              )
            )}
          </div>
        );
      })}
    </div>
  );
}

export function CreditsPanel({ plan }: { plan: PlanRecord }) {
  const { t } = useI18n();
  const credits = imageCredits(plan.creditsQuota, plan.creditsUsed);
  return (
    <div className="rounded-lg border bg-background/60 p-4" data-testid="image-credits">
      <div className="flex items-center justify-between text-sm">
        <span className="font-medium">{t('cockpit.planCard.creditsTitle')}</span>
        <span className="text-xs text-muted-foreground">{t('cockpit.planCard.creditsNote')}</span>
      </div>
      <p className="mt-2 text-2xl font-semibold tabular-nums">
        {credits.remaining.toLocaleString('en-US')} <span className="text-sm font-normal text-muted-foreground">{t('cockpit.planCard.creditsAvailable')}</span>
      </p>
      <p className="mt-1 text-xs text-muted-foreground">
        {t('cockpit.planCard.creditsUsed', { used: credits.used.toLocaleString('en-US'), quota: credits.quota.toLocaleString('en-US') })}
      </p>
      <div className="mt-2">
        <Bar percent={plan.isExpired ? 0 : credits.percent} tone="bg-primary" />
      </div>
      <div className="mt-1.5 flex justify-between text-xs text-muted-foreground">
        <span>{t('cockpit.planCard.creditsPerImage', { n: plan.perRequestCredits ?? 1 })}</span>
        <span>{t('cockpit.planCard.creditsRemaining', { percent: credits.percent })}</span>
      </div>
    </div>
  );
}
