// The plans on sale: the public list and turning a plan into a new subscription.
import type { PlanRecord, State, SubscriptionCycle, SubscriptionRecord } from "../store/state.ts";
import { newApiKey, newId } from "./ids.ts";
import { toUsd } from "./money.ts";
import { DAY_MS } from "./quota.ts";

const PERIOD_BY_CYCLE = { DAILY: "day", WEEKLY: "week", MONTHLY: "month" } as const;

export type SubscriptionPlan = PlanRecord & { billing_cycle: SubscriptionCycle };

export function isSubscriptionPlan(plan: PlanRecord): plan is SubscriptionPlan {
  return plan.billing_cycle !== "ADDON";
}

export function findPlan(state: State, planId: string): PlanRecord | undefined {
  return state.plans.find((plan) => plan.id === planId);
}

export function planView(plan: PlanRecord): Record<string, unknown> {
  return {
    id: plan.id,
    name: plan.name,
    name_en: plan.name_en,
    plan_type: plan.plan_type,
    tier: plan.tier,
    billing_cycle: plan.billing_cycle,
    duration_days: plan.duration_days,
    price: toUsd(plan.price_cents),
    currency: "USD",
    modality: plan.modality,
    window_quota_usd: toUsd(plan.window_quota_cents),
    ...(plan.weekly_quota_cents !== undefined ? { weekly_quota_usd: toUsd(plan.weekly_quota_cents) } : {}),
    ...(plan.cycle_quota_cents !== undefined ? { cycle_quota_usd: toUsd(plan.cycle_quota_cents) } : {}),
    ...(plan.credits_quota !== undefined ? { credits_quota: plan.credits_quota, per_request_credits: plan.per_request_credits ?? 1 } : {}),
    allowed_model_ids: [...plan.allowed_model_ids],
    features: [...plan.features],
    features_en: [...plan.features_en],
    description: plan.description,
    description_en: plan.description_en,
  };
}

export function subscriptionFromPlan(plan: SubscriptionPlan, userId: string, startedAt: number): SubscriptionRecord {
  const subscription: SubscriptionRecord = {
    id: newId("sub"),
    user_id: userId,
    plan_id: plan.id,
    plan_name: plan.name,
    period: PERIOD_BY_CYCLE[plan.billing_cycle],
    modality: plan.modality,
    api_key: newApiKey(),
    started_at: startedAt,
    expires_at: startedAt + plan.duration_days * DAY_MS,
    window_quota_cents: plan.window_quota_cents,
    allowed_model_ids: [...plan.allowed_model_ids],
    refilled_at: {},
  };
  if (plan.tag_label) subscription.tag_label = plan.tag_label;
  if (plan.weekly_quota_cents !== undefined) subscription.weekly_quota_cents = plan.weekly_quota_cents;
  if (plan.cycle_quota_cents !== undefined) subscription.cycle_quota_cents = plan.cycle_quota_cents;
  if (plan.credits_quota !== undefined) subscription.credits_quota = plan.credits_quota;
  if (plan.per_request_credits !== undefined) subscription.per_request_credits = plan.per_request_credits;
  return subscription;
}
