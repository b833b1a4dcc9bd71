// Usage analytics and the request log of an account, computed from the requests its keys made
// (simulated, see traffic.ts). Hours are the caller's local hours, given as an offset from UTC.
import type { PeriodType, State, SubscriptionRecord, UserRecord } from "../store/state.ts";
import { failure, success, type Outcome } from "../http/envelope.ts";
import { readPositiveInt } from "./orders.ts";
import { HOUR_MS, requestsBetween, type SimulatedRequest } from "./traffic.ts";

export const AnalyticsMessages = {
  rangeInvalid: "range 只能是 today、3d、7d 或 30d",
  offsetInvalid: "tz_offset 必须是 -840 到 840 之间的整数（分钟）",
  pageInvalid: "page 必须是正整数",
  pageSizeInvalid: "pageSize 必须是 1 到 100 的整数",
} as const;

const RANGE_HOURS = { "3d": 72, "7d": 168, "30d": 720 } as const;
type Range = "today" | keyof typeof RANGE_HOURS;

// The tier the request log reports for each kind of plan.
const TIER_BY_PERIOD: Record<PeriodType, string> = { month: "PRO_5H", week: "WEEK_PRO", day: "DAY_PASS" };

function tierOf(subscription: SubscriptionRecord): string {
  return subscription.modality === "image" ? "IMAGE_CREDITS" : TIER_BY_PERIOD[subscription.period];
}

function readOffset(value: unknown): number | undefined {
  if (value === undefined || value === "") return 0;
  const text = String(value);
  if (!/^[+-]?\d{1,4}$/.test(text)) return undefined;
  const minutes = Number(text);
  return Math.abs(minutes) <= 840 ? minutes : undefined;
}

function userRequests(state: State, user: UserRecord, from: number, to: number): { request: SimulatedRequest; subscription: SubscriptionRecord }[] {
  const result: { request: SimulatedRequest; subscription: SubscriptionRecord }[] = [];
  for (const subscription of state.subscriptions) {
    if (subscription.user_id !== user.id) continue;
    for (const request of requestsBetween(subscription, from, to)) result.push({ request, subscription });
  }
  return result;
}

const round1 = (value: number): number => Math.round(value * 10) / 10;

function keyFigures(requests: SimulatedRequest[]): Record<string, unknown> {
  const count = (predicate: (request: SimulatedRequest) => boolean) => requests.filter(predicate).length;
  const total = (pick: (request: SimulatedRequest) => number) => requests.reduce((sum, request) => sum + pick(request), 0);
  const success = count((request) => request.status_code === 200);
  const cancelled = count((request) => request.status_code === 499);
  const input = total((request) => request.input_tokens);
  const output = total((request) => request.output_tokens);
  const cache = total((request) => request.cached_tokens);
  const reasoning = total((request) => request.reasoning_tokens);
  return {
    totalRequests: requests.length,
    requestsDetail: { success, failed: requests.length - success - cancelled, cancelled },
    totalTokens: input + output,
    tokensDetail: { input, output },
    cacheAndReasoning: cache + reasoning,
    cacheDetail: { cache, reasoning },
    averageLatencyMs: requests.length === 0 ? 0 : Math.round(total((request) => request.latency_ms) / requests.length),
    successRatePercent: requests.length === 0 ? 100 : round1((success / requests.length) * 100),
    cacheHitRatePercent: input === 0 ? 0 : round1(Math.min(100, (cache / input) * 100)),
  };
}

export function analytics(state: State, user: UserRecord, query: Record<string, unknown>, now: number): Outcome<Record<string, unknown>> {
  const range = (query.range === undefined || query.range === "" ? "today" : query.range) as Range;
  if (range !== "today" && !(range in RANGE_HOURS)) return failure(400, AnalyticsMessages.rangeInvalid);
  const offset = readOffset(query.tz_offset);
  if (offset === undefined) return failure(400, AnalyticsMessages.offsetInvalid);
  const offsetMs = offset * 60_000;

  // Local hour boundaries: shift to local time, floor to the hour, shift back.
  const currentHourStart = Math.floor((now + offsetMs) / HOUR_MS) * HOUR_MS - offsetMs;
  const localMidnight = Math.floor((now + offsetMs) / (24 * HOUR_MS)) * (24 * HOUR_MS) - offsetMs;
  const from = range === "today" ? localMidnight : now - RANGE_HOURS[range] * HOUR_MS;

  const trendStart = currentHourStart - 23 * HOUR_MS;
  const trendRequests = userRequests(state, user, trendStart, now + 1).map((entry) => entry.request);
  const rangeRequests = userRequests(state, user, from, now + 1).map((entry) => entry.request);

  const hourlyTrend = Array.from({ length: 24 }, (_, index) => {
    const start = trendStart + index * HOUR_MS;
    const inHour = trendRequests.filter((request) => request.timestamp >= start && request.timestamp < start + HOUR_MS);
    const localHour = new Date(start + offsetMs).getUTCHours();
    return {
      hour: `${String(localHour).padStart(2, "0")}:00`,
      requests: inHour.length,
      tokens: inHour.reduce((sum, request) => sum + request.input_tokens + request.output_tokens, 0),
      latencyMs: inHour.length === 0 ? 0 : Math.round(inHour.reduce((sum, request) => sum + request.latency_ms, 0) / inHour.length),
    };
  });

  return success({
    range,
    tz_offset: offset,
    from: new Date(from).toISOString(),
    to: new Date(now).toISOString(),
    kpi: keyFigures(rangeRequests),
    hourlyTrend,
  });
}

function timeOfDay(ms: number, offsetMinutes: number): string {
  const local = new Date(ms + offsetMinutes * 60_000);
  return [local.getUTCHours(), local.getUTCMinutes(), local.getUTCSeconds()].map((part) => String(part).padStart(2, "0")).join(":");
}

// The last 24 hours of requests, newest first.
export function requestLog(state: State, user: UserRecord, query: Record<string, unknown>, now: number): Outcome<Record<string, unknown>> {
  const page = readPositiveInt(query.page, 1, 1_000_000);
  if (page === undefined) return failure(400, AnalyticsMessages.pageInvalid);
  const pageSize = readPositiveInt(query.pageSize, 50, 100);
  if (pageSize === undefined) return failure(400, AnalyticsMessages.pageSizeInvalid);
  const tier = typeof query.planTier === "string" && query.planTier !== "" ? query.planTier : "all";
  const offset = readOffset(query.tz_offset) ?? 0;

  const entries = userRequests(state, user, now - 24 * HOUR_MS, now + 1)
    .filter((entry) => tier.toLowerCase() === "all" || tierOf(entry.subscription) === tier)
    .sort((a, b) => b.request.timestamp - a.request.timestamp);
  const logs = entries.slice((page - 1) * pageSize, page * pageSize).map(({ request, subscription }) => ({
    id: request.id,
    timestamp: request.timestamp,
    createdAt: new Date(request.timestamp).toISOString(),
    time: timeOfDay(request.timestamp, offset),
    planName: subscription.plan_name,
    planTier: tierOf(subscription),
    subscriptionId: subscription.id,
    model: request.model,
    inputTokens: request.input_tokens,
    outputTokens: request.output_tokens,
    totalTokens: request.input_tokens + request.output_tokens,
    cachedTokens: request.cached_tokens,
    reasoningTokens: request.reasoning_tokens,
    cacheHitRate: request.input_tokens > 0 && request.cached_tokens > 0 ? round1(Math.min(100, (request.cached_tokens / request.input_tokens) * 100)) : null,
    latencyMs: request.latency_ms,
    statusCode: request.status_code,
    costUsd: Math.round(request.cost_micro_usd / 100) / 10_000,
    ...(request.credits > 0 ? { credits: request.credits } : {}),
  }));
  return success({ logs, total: entries.length, page, pageSize });
}
