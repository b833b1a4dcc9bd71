// Loading of the analytics screen: on opening, on range or sign-in change, on window focus,
// every 20 s while the document is visible, and on demand. Signed out, everything is empty
// and nothing is requested. Loads may overlap; the last to finish wins, unless the session
// that asked has ended: its figures are dropped.
import { useCallback, useEffect, useState } from 'react';
import {
  AnalyticsService,
  emptyKpi,
  emptyTrend,
  type AnalyticsKpi,
  type AnalyticsRange,
  type HourlyPoint,
  type RequestLogRow,
} from '@/api/analytics-service';
import type { SessionCheck } from '@/lib/session-check';

export const AUTO_REFRESH_MS = 20_000;
export const MAX_LOG_ROWS = 50;

export interface AnalyticsData {
  kpi: AnalyticsKpi;
  trend: HourlyPoint[];
  rows: RequestLogRow[];
  loading: boolean;
  refreshing: boolean;
  refresh: () => void;
}

/** `sessionCheck` captures the current sign-in session (the store's). */
export function useAnalyticsData(range: AnalyticsRange, signedIn: boolean, sessionCheck: () => SessionCheck): AnalyticsData {
  const [kpi, setKpi] = useState<AnalyticsKpi>(emptyKpi);
  const [trend, setTrend] = useState<HourlyPoint[]>(emptyTrend);
  const [rows, setRows] = useState<RequestLogRow[]>([]);
  const [loading, setLoading] = useState(false);
  const [refreshing, setRefreshing] = useState(false);

  const load = useCallback(
    async (manual: boolean) => {
      if (!signedIn) {
        // Loads still in flight belong to the session that ended and will not clear their marks.
        setKpi(emptyKpi());
        setTrend(emptyTrend());
        setRows([]);
        setLoading(false);
        setRefreshing(false);
        return;
      }
      const current = sessionCheck();
      const setFlag = manual ? setRefreshing : setLoading;
      setFlag(true);
      try {
        const [analytics, requests] = await Promise.all([
          AnalyticsService.getUserAnalytics(range),
          AnalyticsService.getUserRequests({ page: 1, pageSize: MAX_LOG_ROWS, planTier: 'all' }),
        ]);
        if (!current()) return;
        setKpi(analytics.kpi);
        setTrend(analytics.hourlyTrend);
        setRows(requests.logs.slice(0, MAX_LOG_ROWS));
      } catch (error) {
        if (current()) console.warn('[AnalyticsTab] 加载个人统计数据失败:', error);
      } finally {
        if (current()) setFlag(false);
      }
    },
    [range, signedIn, sessionCheck],
  );

  useEffect(() => {
    void load(false);
    if (!signedIn) return undefined;
    const onFocus = () => void load(false);
    const timer = setInterval(() => {
      // A hidden window asks nothing; focusing it loads at once.
      if (document.visibilityState === 'visible') void load(false);
    }, AUTO_REFRESH_MS);
    window.addEventListener('focus', onFocus);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', onFocus);
    };
  }, [load, signedIn]);

  const refresh = useCallback(() => void load(true), [load]);
  return { kpi, trend, rows, loading, refreshing, refresh };
}
