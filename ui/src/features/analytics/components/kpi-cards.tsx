// The four key figures: requests, tokens, cache and reasoning with the hit badge, success rate
// with the average latency.
import type { ReactNode } from 'react';
import { Activity, Coins, DatabaseZap, Gauge } from 'lucide-react';
import type { AnalyticsKpi } from '@/api/analytics-service';
import { Badge } from '@/components/ui/badge';
import { Card } from '@/components/ui/card';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { cacheHitBadge, compactNumber, withSeparators } from '../utils/figures';

function FigureCard({
  title,
  icon,
  value,
  badge,
  children,
  testId,
}: {
  title: string;
  icon: ReactNode;
  value: ReactNode;
  badge?: ReactNode;
  children: ReactNode;
  testId: string;
}) {
  return (
    <Card className="p-4" data-testid={testId}>
      <div className="flex items-center justify-between gap-2 text-xs font-medium text-muted-foreground">
        <span className="flex items-center gap-1.5">
          {icon}
          {title}
        </span>
        {badge}
      </div>
      <div className="mt-2 text-2xl font-bold tracking-tight" data-testid={`${testId}-value`}>
        {value}
      </div>
      <div className="mt-1 flex flex-wrap gap-x-3 gap-y-0.5 text-xs text-muted-foreground">{children}</div>
    </Card>
  );
}

export function KpiCards({ kpi }: { kpi: AnalyticsKpi }) {
  const { t } = useI18n();
  const hitRate = cacheHitBadge(kpi);
  const icon = 'h-3.5 w-3.5';
  const { success, failed, cancelled } = kpi.requestsDetail;
  return (
    <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-4">
      <FigureCard
        testId="kpi-requests"
        title={t('cockpit.analytics.kpiTotalRequests')}
        icon={<Activity className={icon} />}
        value={withSeparators(kpi.totalRequests)}
      >
        <span>{t('cockpit.analytics.kpiSuccess', { count: withSeparators(success) })}</span>
        <span className={cn(failed > 0 && 'font-semibold text-destructive')}>
          {t('cockpit.analytics.kpiFailed', { count: withSeparators(failed) })}
        </span>
        {cancelled > 0 ? <span>{t('cockpit.analytics.kpiCancelled', { count: withSeparators(cancelled) })}</span> : null}
      </FigureCard>
      <FigureCard
        testId="kpi-tokens"
        title={t('cockpit.analytics.kpiTotalTokens')}
        icon={<Coins className={icon} />}
        value={compactNumber(kpi.totalTokens)}
      >
        <span>{t('cockpit.analytics.kpiInput', { count: compactNumber(kpi.tokensDetail.input) })}</span>
        <span>{t('cockpit.analytics.kpiOutput', { count: compactNumber(kpi.tokensDetail.output) })}</span>
      </FigureCard>
      <FigureCard
        testId="kpi-cache"
        title={t('cockpit.analytics.kpiCacheReasoning')}
        icon={<DatabaseZap className={icon} />}
        value={compactNumber(kpi.cacheAndReasoning)}
        badge={hitRate !== null ? <Badge tone="success" className="normal-case">{t('cockpit.usageFigures.hitBadge', { rate: hitRate })}</Badge> : null}
      >
        <span>{t('cockpit.analytics.kpiCache', { count: compactNumber(kpi.cacheDetail.cache) })}</span>
        <span>{t('cockpit.analytics.kpiReasoning', { count: compactNumber(kpi.cacheDetail.reasoning) })}</span>
      </FigureCard>
      <FigureCard
        testId="kpi-success"
        title={t('cockpit.analytics.kpiSuccessRate')}
        icon={<Gauge className={icon} />}
        value={<span className={cn(kpi.successRatePercent >= 99 && 'text-success')}>{`${kpi.successRatePercent}%`}</span>}
      >
        <span>{`${t('cockpit.analytics.kpiAvgLatency')}: ${withSeparators(kpi.averageLatencyMs)} ms`}</span>
      </FigureCard>
    </div>
  );
}
