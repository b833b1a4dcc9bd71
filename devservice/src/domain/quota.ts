// Quota windows of a subscription and the subscription record the page reads. The 5-hour window
// slides: a request counts for five hours after it was made. The weekly window restarts every 7
// days from the subscription's start, the monthly cycle every 30 days. A paid refill makes every
// earlier request stop counting in that window.
import type { PeriodType, QuotaType, SubscriptionRecord } from "../store/state.ts";
import { toUsd } from "./money.ts";
import { HOUR_MS, requestsBetween, type SimulatedRequest } from "./traffic.ts";

export const SLIDING_WINDOW_MS = 5 * HOUR_MS;
export const WEEK_MS = 7 * 24 * HOUR_MS;
export const CYCLE_MS = 30 * 24 * HOUR_MS;
export const DAY_MS = 24 * HOUR_MS;

// USD for refilling a whole window; a partial refill costs its share of it.
export const REFILL_PRICE_USD: Record<QuotaType, number> = { "5h": 2, week: 8, month: 25 };

export const RENEWAL_DAYS: Record<PeriodType, number> = { day: 1, week: 7, month: 30 };

export interface WindowUsage {
  from: number;
  quotaCents: number;
  consumedMicroUsd: number;
  requests: SimulatedRequest[];
}

function round(value: number, digits: number): number {
  const factor = 10 ** digits;
  return Math.round(value * factor) / factor;
}

// The moment the quota is looked at: now, or the last moment of a subscription that has run out
// (its expiry itself already belongs to the next week or cycle).
function observedAt(subscription: SubscriptionRecord, now: number): number {
  return now < subscription.expires_at ? now : subscription.expires_at - 1;
}

function periodStart(subscription: SubscriptionRecord, at: number, length: number): number {
  const elapsed = Math.max(0, at - subscription.started_at);
  return subscription.started_at + Math.floor(elapsed / length) * length;
}

function usage(subscription: SubscriptionRecord, from: number, to: number, quotaCents: number): WindowUsage {
  const requests = requestsBetween(subscription, from, to);
  const consumedMicroUsd = requests.reduce((sum, request) => sum + request.cost_micro_usd, 0);
  return { from, quotaCents, consumedMicroUsd, requests };
}

export function slidingWindow(subscription: SubscriptionRecord, now: number): WindowUsage {
  const at = observedAt(subscription, now);
  const from = Math.max(at - SLIDING_WINDOW_MS, subscription.refilled_at["5h"] ?? 0);
  return usage(subscription, from, at, subscription.window_quota_cents);
}

export function weeklyWindow(subscription: SubscriptionRecord, now: number): WindowUsage & { resetsAt: number } {
  const at = observedAt(subscription, now);
  const start = periodStart(subscription, at, WEEK_MS);
  const from = Math.max(start, subscription.refilled_at.week ?? 0);
  const quota = subscription.weekly_quota_cents ?? subscription.cycle_quota_cents ?? 0;
  return { ...usage(subscription, from, at, quota), resetsAt: start + WEEK_MS };
}

// Week plans have one cycle per week; month plans one per 30 days.
export function cycleWindow(subscription: SubscriptionRecord, now: number): WindowUsage {
  if (subscription.period === "week") return weeklyWindow(subscription, now);
  const at = observedAt(subscription, now);
  const from = Math.max(periodStart(subscription, at, CYCLE_MS), subscription.refilled_at.month ?? 0);
  return usage(subscription, from, at, subscription.cycle_quota_cents ?? 0);
}

// Remaining share of a window in percent, to one decimal; never 100 once anything was used.
export function remainingPercent(window: WindowUsage): number {
  if (window.consumedMicroUsd <= 0) return 100;
  if (window.quotaCents <= 0) return 0;
  const used = round((window.consumedMicroUsd / 1e4 / window.quotaCents) * 100, 1);
  const remaining = round(100 - used, 1);
  if (remaining <= 0) return 0;
  return Math.min(remaining, 99.9);
}

export function windowFor(subscription: SubscriptionRecord, type: QuotaType, now: number): WindowUsage {
  if (type === "5h") return slidingWindow(subscription, now);
  if (type === "week") return weeklyWindow(subscription, now);
  return cycleWindow(subscription, now);
}

function iso(ms: number): string {
  return new Date(ms).toISOString();
}

function secondsUntil(ms: number, now: number): number {
  return Math.max(0, Math.floor((ms - now) / 1000));
}

const usd = (microUsd: number): number => round(microUsd / 1e6, 4);

// The subscription as the service lists it to its owner.
export function subscriptionRecord(subscription: SubscriptionRecord, now: number): Record<string, unknown> {
  const expired = subscription.expires_at <= now;
  const record: Record<string, unknown> = {
    subscription_id: subscription.id,
    plan_id: subscription.plan_id,
    plan_name: subscription.plan_name,
    api_key: subscription.api_key,
    modality: subscription.modality,
    status: expired ? "expired" : "active",
    started_at: iso(subscription.started_at),
    expires_at: iso(subscription.expires_at),
    allowed_model_ids: [...subscription.allowed_model_ids],
  };
  if (subscription.tag_label) record.tag_label = subscription.tag_label;

  if (subscription.modality === "image") {
    const cycle = cycleWindow(subscription, now);
    record.credits_quota = subscription.credits_quota ?? 2000;
    record.credits_used = cycle.requests.reduce((sum, request) => sum + request.credits, 0);
    record.per_request_credits = subscription.per_request_credits ?? 1;
    return record;
  }

  const sliding = slidingWindow(subscription, now);
  const remaining = remainingPercent(sliding);
  // Full again five hours after the last charged request.
  const lastCharged = sliding.requests.findLast((request) => request.cost_micro_usd > 0);
  const refillsAt = lastCharged ? lastCharged.timestamp + SLIDING_WINDOW_MS : undefined;
  Object.assign(record, {
    window_quota_usd: toUsd(sliding.quotaCents),
    consumed_usd: usd(sliding.consumedMicroUsd),
    window_quota_tokens: sliding.quotaCents * 25_000,
    consumed_tokens: sliding.requests.reduce((sum, request) => sum + request.input_tokens + request.output_tokens, 0),
    remaining_percent: remaining,
    quota_utilization_percent: round(100 - remaining, 1),
    window_resets_at: refillsAt !== undefined && !expired ? iso(refillsAt) : null,
    reset_countdown_seconds: refillsAt !== undefined && !expired ? secondsUntil(refillsAt, now) : 0,
  });

  if (subscription.period === "week" || subscription.period === "month") {
    const weekly = weeklyWindow(subscription, now);
    Object.assign(record, {
      weekly_quota_usd: toUsd(weekly.quotaCents),
      weekly_consumed_usd: usd(weekly.consumedMicroUsd),
      weekly_resets_at: expired ? null : iso(weekly.resetsAt),
      weekly_reset_countdown_seconds: expired ? 0 : secondsUntil(weekly.resetsAt, now),
    });
    const cycle = cycleWindow(subscription, now);
    record.cycle_quota_usd = toUsd(cycle.quotaCents);
    record.cycle_consumed_usd = usd(cycle.consumedMicroUsd);
  }
  return record;
}
