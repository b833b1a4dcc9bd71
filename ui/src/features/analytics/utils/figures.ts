// Number formats of the analytics screen: thousands separators, compact tokens (k, M), the
// cache hit badge and the cached-token note of a log row.
import type { AnalyticsKpi } from '@/api/analytics-service';

const grouped = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });

export function withSeparators(value: number): string {
  return grouped.format(Number.isFinite(value) ? value : 0);
}

export function compactNumber(value: number): string {
  if (value >= 1_000_000) return `${(value / 1_000_000).toFixed(2)}M`;
  if (value >= 1_000) return `${(value / 1_000).toFixed(1)}k`;
  return withSeparators(value);
}

/** The hit rate the badge shows, or null when there is none to show. */
export function cacheHitBadge(kpi: AnalyticsKpi): number | null {
  if (kpi.cacheHitRatePercent !== undefined && kpi.cacheHitRatePercent > 0) return kpi.cacheHitRatePercent;
  const { cache } = kpi.cacheDetail;
  const { input } = kpi.tokensDetail;
  if (cache > 0 && input > 0) {
    const rate = Math.min(100, Math.round((cache / input) * 1000) / 10);
    return rate > 0 ? rate : null;
  }
  return null;
}

/** "(Cache 1.5k · 75%)" for a row with cached tokens, else null. */
export function cacheNote(cachedTokens: number, hitRate: number | undefined): string | null {
  if (cachedTokens <= 0) return null;
  const cached = cachedTokens >= 1_000 ? `${(cachedTokens / 1_000).toFixed(1)}k` : withSeparators(cachedTokens);
  const rate = hitRate !== undefined && hitRate > 0 ? ` · ${hitRate}%` : '';
  return `(Cache ${cached}${rate})`;
}
