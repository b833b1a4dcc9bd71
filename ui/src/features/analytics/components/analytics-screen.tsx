// The usage analytics screen: range choice, the offline and empty notices, the key figures,
// the 24-hour curve and the request log.
import { useMemo, useState } from 'react';
import { CloudOff, RefreshCw } from 'lucide-react';
import type { AnalyticsRange } from '@/api/analytics-service';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import type { TranslationKey } from '@/i18n/translate';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';
import { useAnalyticsData } from '../hooks/use-analytics-data';
import { curveGeometry } from '../utils/curve-geometry';
import { withSeparators } from '../utils/figures';
import { KpiCards } from './kpi-cards';
import { RequestLog } from './request-log';
import { TrendCurve } from './trend-curve';

const RANGES: { id: AnalyticsRange; label: TranslationKey }[] = [
  { id: 'today', label: 'cockpit.analytics.filterToday' },
  { id: '3d', label: 'cockpit.analytics.filter3d' },
  { id: '7d', label: 'cockpit.analytics.filter7d' },
  { id: '30d', label: 'cockpit.analytics.filter30d' },
];

export function AnalyticsScreen() {
  const { t } = useI18n();
  const signedIn = useAppStore((s) => s.user.isLoggedIn);
  const sessionCheck = useAppStore((s) => s.sessionCheck);
  const setActiveModal = useAppStore((s) => s.setActiveModal);
  const [range, setRange] = useState<AnalyticsRange>('today');
  const { kpi, trend, rows, loading, refreshing, refresh } = useAnalyticsData(range, signedIn, sessionCheck);
  const rangeLabel = t(RANGES.find((entry) => entry.id === range)!.label);
  const geometry = useMemo(() => curveGeometry(trend), [trend]);
  const peak = geometry.points[geometry.peakIndex]?.point;

  return (
    <div className="mx-auto max-w-6xl space-y-5 p-6" data-testid="analytics-screen" data-loading={loading || refreshing}>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="flex items-center gap-2 text-xl font-semibold tracking-tight">
            {t('cockpit.analytics.headerTitle')}
            <Badge tone="success">{t('cockpit.analytics.tagRealtime')}</Badge>
          </h1>
          <p className="mt-1 text-sm text-muted-foreground">{t('cockpit.analytics.headerDesc')}</p>
        </div>
        <div className="flex items-center gap-2">
          <div className="flex gap-1 rounded-lg bg-muted p-1">
            {RANGES.map(({ id, label }) => (
              <button
                key={id}
                type="button"
                aria-pressed={range === id}
                onClick={() => setRange(id)}
                data-testid={`range-${id}`}
                className={cn('rounded-md px-3 py-1 text-xs font-medium', range === id ? 'bg-card shadow-sm' : 'text-muted-foreground')}
              >
                {t(label)}
              </button>
            ))}
          </div>
          <Button
            variant="outline"
            size="icon"
            title={t('cockpit.analytics.refreshBtn')}
            disabled={loading || refreshing}
            onClick={refresh}
            data-testid="analytics-refresh"
          >
            <RefreshCw className={cn('h-4 w-4', refreshing && 'animate-spin')} aria-hidden />
          </Button>
        </div>
      </div>

      {!signedIn ? (
        <Card className="flex flex-wrap items-center gap-4 border-dashed p-5" data-testid="analytics-offline">
          <CloudOff className="h-6 w-6 text-muted-foreground" aria-hidden />
          <div className="flex-1">
            <p className="text-sm font-semibold">{t('cockpit.analytics.offlineTitle')}</p>
            <p className="mt-1 text-xs text-muted-foreground">{t('cockpit.analytics.offlineDesc')}</p>
          </div>
          <Button onClick={() => setActiveModal('auth')}>{t('cockpit.analytics.loginOrRegister')}</Button>
        </Card>
      ) : kpi.totalRequests === 0 && rows.length === 0 && !loading ? (
        <p className="rounded-lg bg-muted px-4 py-3 text-sm text-muted-foreground" data-testid="analytics-empty-range">
          {t('cockpit.analytics.emptyRangeNotice', { range: rangeLabel })}
        </p>
      ) : null}

      <KpiCards kpi={kpi} />

      <Card className="p-5" data-testid="trend-card">
        <div className="flex flex-wrap items-start justify-between gap-2">
          <div>
            <h2 className="text-sm font-semibold">
              {t('cockpit.analytics.chartTitle')}{' '}
              <span className="text-xs font-normal text-muted-foreground">{t('cockpit.analytics.hourlySample')}</span>
            </h2>
            <p className="mt-1 text-xs text-muted-foreground">{t('cockpit.analytics.chartDesc')}</p>
          </div>
          <div className="text-right text-xs">
            <div className="font-semibold text-primary" data-testid="trend-peak">
              {t('cockpit.analytics.peak24h', { count: withSeparators(peak?.requests ?? 0), hour: peak?.hour ?? '00:00' })}
            </div>
            <div className="text-muted-foreground">{t('cockpit.analytics.sampleInterval')}</div>
          </div>
        </div>
        <div className="mt-3">
          <TrendCurve geometry={geometry} />
        </div>
      </Card>

      <RequestLog rows={rows} />
    </div>
  );
}
