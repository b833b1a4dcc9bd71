// AnalyticsService: key figures with the 24-hour trend, and the request log. Both fall back
// to empty data when signed out or when the service fails, so the screen always has numbers.
import { AuthService } from '@/api/auth-service';
import { apiRequest, withQuery } from '@/lib/api-client';
import { tNow } from '@/i18n/use-i18n';
import { lenientNumber } from '@/lib/lenient-number';
import { isPlainObject } from '@/lib/storage';

export type AnalyticsRange = 'today' | '3d' | '7d' | '30d';

export interface AnalyticsKpi {
  totalRequests: number;
  requestsDetail: { success: number; failed: number; cancelled: number };
  totalTokens: number;
  tokensDetail: { input: number; output: number };
  cacheAndReasoning: number;
  cacheDetail: { cache: number; reasoning: number };
  averageLatencyMs: number;
  successRatePercent: number;
  cacheHitRatePercent?: number;
}

export interface HourlyPoint {
  hour: string;
  requests: number;
  tokens: number;
  latencyMs: number;
}

export interface UserAnalytics {
  kpi: AnalyticsKpi;
  hourlyTrend: HourlyPoint[];
}

export interface RequestLogRow {
  id: string;
  /** Milliseconds; now when the reply had no usable time (then `hasTimestamp` is false). */
  timestamp: number;
  hasTimestamp: boolean;
  time: string;
  planName: string;
  planTier: string;
  model: string;
  inputTokens: number;
  outputTokens: number;
  totalTokens: number;
  cachedTokens: number;
  cacheHitRate?: number;
  statusCode: number;
}

export interface UserRequests {
  logs: RequestLogRow[];
  total: number;
}

const numberOrNull = (value: unknown): number | null => lenientNumber(value) ?? null;

const num = (value: unknown): number => numberOrNull(value) ?? 0;
const text = (value: unknown, fallback: string): string => (typeof value === 'string' && value ? value : fallback);
const obj = (value: unknown): Record<string, unknown> => (isPlainObject(value) ? value : {});

export function emptyKpi(): AnalyticsKpi {
  return {
    totalRequests: 0,
    requestsDetail: { success: 0, failed: 0, cancelled: 0 },
    totalTokens: 0,
    tokensDetail: { input: 0, output: 0 },
    cacheAndReasoning: 0,
    cacheDetail: { cache: 0, reasoning: 0 },
    averageLatencyMs: 0,
    successRatePercent: 100,
  };
}

export function emptyTrend(): HourlyPoint[] {
  return Array.from({ length: 24 }, (_, hour) => ({
    hour: `${String(hour).padStart(2, '0')}:00`,
    requests: 0,
    tokens: 0,
    latencyMs: 0,
  }));
}

function mapKpi(raw: Record<string, unknown>): AnalyticsKpi {
  const requests = obj(raw.requestsDetail);
  const tokens = obj(raw.tokensDetail);
  const cache = obj(raw.cacheDetail);
  const kpi: AnalyticsKpi = {
    totalRequests: num(raw.totalRequests),
    requestsDetail: { success: num(requests.success), failed: num(requests.failed), cancelled: num(requests.cancelled) },
    totalTokens: num(raw.totalTokens),
    tokensDetail: { input: num(tokens.input), output: num(tokens.output) },
    cacheAndReasoning: num(raw.cacheAndReasoning),
    cacheDetail: { cache: num(cache.cache), reasoning: num(cache.reasoning) },
    averageLatencyMs: num(raw.averageLatencyMs),
    successRatePercent: numberOrNull(raw.successRatePercent) ?? 100,
  };
  const hitRate = numberOrNull(raw.cacheHitRatePercent);
  if (hitRate !== null) kpi.cacheHitRatePercent = hitRate;
  return kpi;
}

function randomRowId(): string {
  return `req_${Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join('')}`;
}

function rowTimestamp(raw: Record<string, unknown>): number | null {
  const given = numberOrNull(raw.timestamp);
  if (given !== null && given > 0) return given;
  const parsed = typeof raw.createdAt === 'string' ? Date.parse(raw.createdAt) : NaN;
  return Number.isFinite(parsed) ? parsed : null;
}

export function mapRequestLogRow(raw: Record<string, unknown>, now = Date.now()): RequestLogRow {
  const timestamp = rowTimestamp(raw);
  const inputTokens = num(raw.inputTokens);
  const cachedTokens = num(raw.cachedTokens);
  const givenRate = numberOrNull(raw.cacheHitRate);
  const row: RequestLogRow = {
    id: text(typeof raw.id === 'number' ? String(raw.id) : raw.id, '') || randomRowId(),
    timestamp: timestamp ?? now,
    hasTimestamp: timestamp !== null,
    time: text(raw.time, '12:00:00'),
    planName: text(raw.planName, tNow('cockpit.pageMessages.defaultLogPlanName')),
    planTier: text(raw.planTier, 'PRO_5H'),
    model: text(raw.model, 'gpt-6-astra'),
    inputTokens,
    outputTokens: num(raw.outputTokens),
    totalTokens: num(raw.totalTokens),
    cachedTokens,
    statusCode: numberOrNull(raw.statusCode) ?? 200,
  };
  if (givenRate !== null) row.cacheHitRate = givenRate;
  else if (cachedTokens > 0 && inputTokens > 0) row.cacheHitRate = Math.min(100, Math.round((cachedTokens / inputTokens) * 1000) / 10);
  return row;
}

/** Local offset from UTC in minutes, positive east of Greenwich. */
export function timezoneOffsetMinutes(date = new Date()): number {
  return -date.getTimezoneOffset();
}

export class AnalyticsService {
  static async getUserAnalytics(range: AnalyticsRange = 'today'): Promise<UserAnalytics> {
    const empty = { kpi: emptyKpi(), hourlyTrend: emptyTrend() };
    if (!AuthService.isAuthenticated()) return empty;
    try {
      const data = await apiRequest<unknown>(withQuery('/api/v1/user/analytics', { range, tz_offset: timezoneOffsetMinutes() }));
      if (!isPlainObject(data) || !isPlainObject(data.kpi)) return empty;
      const trend =
        Array.isArray(data.hourlyTrend) && data.hourlyTrend.length === 24
          ? data.hourlyTrend.map((point) => {
              const p = obj(point);
              return {
                hour: typeof p.hour === 'string' && p.hour ? p.hour : '00:00',
                requests: num(p.requests),
                tokens: num(p.tokens),
                latencyMs: num(p.latencyMs),
              };
            })
          : emptyTrend();
      return { kpi: mapKpi(data.kpi), hourlyTrend: trend };
    } catch (error) {
      console.warn('[AnalyticsService] 拉取用户数据统计异常，降级至默认状态:', error);
      return empty;
    }
  }

  static async getUserRequests({ page = 1, pageSize = 50, planTier = 'all' } = {}): Promise<UserRequests> {
    if (!AuthService.isAuthenticated()) return { logs: [], total: 0 };
    try {
      const data = await apiRequest<unknown>(withQuery('/api/v1/user/requests', { page, pageSize, planTier }));
      if (!isPlainObject(data) || !Array.isArray(data.logs)) return { logs: [], total: 0 };
      const logs = data.logs.filter(isPlainObject).map((raw) => mapRequestLogRow(raw));
      return { logs, total: numberOrNull(data.total) ?? logs.length };
    } catch (error) {
      console.warn('[AnalyticsService] 拉取请求明细日志异常:', error);
      return { logs: [], total: 0 };
    }
  }
}
