// What an account does with its subscriptions: list them, buy one with the wallet, reset a key,
// refill a quota window from the wallet, renew with a code. Every change of money leaves an order.
import type { FileStore } from "../store/file-store.ts";
import type { QuotaType, State, SubscriptionRecord, UserRecord } from "../store/state.ts";
import { failure, Messages, success, type Outcome } from "../http/envelope.ts";
import { newApiKey } from "./ids.ts";
import { addOrder } from "./orders.ts";
import { toCents, toUsd } from "./money.ts";
import { findPlan, isSubscriptionPlan, subscriptionFromPlan } from "./plans.ts";
import { DAY_MS, REFILL_PRICE_USD, RENEWAL_DAYS, remainingPercent, subscriptionRecord, weeklyWindow, windowFor } from "./quota.ts";
import { normalizeCode } from "./codes.ts";

export const SubscriptionMessages = {
  subscriptionRequired: "缺少套餐编号 subscription_id",
  subscriptionNotFound: "套餐不存在或不属于当前账户",
  planRequired: "缺少套餐编号 plan_id",
  planNotFound: "该套餐不存在或已下架",
  addonNotGrantable: "加油包需叠加在已有套餐上使用，不能单独开通",
  insufficientBalance: "钱包余额不足，请先充值",
  quotaTypeInvalid: "quota_type 只能是 5h、week 或 month",
  costInvalid: "custom_cost 必须是不小于 0 的金额",
  expired: "套餐已过期，请先续费后再重置额度",
  imagePlanNoQuota: "生图套餐按积分计费，无需重置额度",
  resetNotOffered: "该套餐不支持此类额度重置",
  weekExhausted: "套餐总额度已用完，请续费后继续使用",
  priceChanged: "额度已发生变化，请刷新后重新确认扣费金额",
  codeRequired: "请输入续费兑换码",
  renewalCodeInvalid: "兑换码无效或已被核销",
  renewalCodeOtherPeriod: "该续费码仅适用于{period}套餐",
} as const;

const PERIOD_NAMES: Record<SubscriptionRecord["period"], string> = { day: "天卡", week: "周卡", month: "月卡" };

const REFILL_MESSAGES: Record<QuotaType, string> = {
  "5h": "5小时滑动配额已满血重置",
  week: "本周模型总额度已补满至 100%",
  month: "本月模型总额度已补满至 100%",
};

// A confirmed refill price may lag the live quota by a little traffic, and the page quotes the
// weekly and monthly windows from a whole-number share, which can be half a point short (half a
// percent of the window's price: 12.5 cents for a month). Within both margins the quote holds.
const TRAFFIC_LAG_CENTS = 5;

export function refillToleranceCents(type: QuotaType): number {
  return TRAFFIC_LAG_CENTS + Math.ceil(REFILL_PRICE_USD[type] * 100 * 0.005);
}

/** Whether a confirmed quote is close enough to the live price to be honoured. */
export function quoteHolds(type: QuotaType, liveCents: number, confirmedCents: number): boolean {
  return liveCents - confirmedCents <= refillToleranceCents(type);
}

type Fields = Record<string, unknown>;

function fields(body: unknown): Fields {
  return typeof body === "object" && body !== null ? (body as Fields) : {};
}

function ownSubscription(state: State, user: UserRecord, id: unknown): SubscriptionRecord | undefined {
  if (typeof id !== "string" && typeof id !== "number") return undefined;
  return state.subscriptions.find((subscription) => subscription.id === String(id) && subscription.user_id === user.id);
}

export function listSubscriptions(state: State, user: UserRecord, now: number): Record<string, unknown>[] {
  return state.subscriptions
    .filter((subscription) => subscription.user_id === user.id)
    .sort((a, b) => Number(a.expires_at <= now) - Number(b.expires_at <= now))
    .map((subscription) => subscriptionRecord(subscription, now));
}

export function grantSubscription(store: FileStore, user: UserRecord, body: unknown, now: number): Outcome<Record<string, unknown>> {
  const planId = fields(body).plan_id;
  if (typeof planId !== "string" || planId.trim() === "") return failure(400, SubscriptionMessages.planRequired);
  const plan = findPlan(store.state, planId.trim());
  if (!plan) return failure(404, SubscriptionMessages.planNotFound);
  if (!isSubscriptionPlan(plan)) return failure(409, SubscriptionMessages.addonNotGrantable);
  if (user.balance_cents < plan.price_cents) return failure(402, SubscriptionMessages.insufficientBalance);

  const written = store.mutate((state) => {
    const subscription = subscriptionFromPlan(plan, user.id, now);
    state.subscriptions.push(subscription);
    user.balance_cents -= plan.price_cents;
    addOrder(state, now, {
      user_id: user.id,
      order_type: "BALANCE_SUBSCRIBE",
      actual_paid_cents: plan.price_cents,
      nominal_amount_cents: plan.price_cents,
      payment_method_label: "钱包余额",
      title: `订购 ${plan.name}`,
      status: "PAID",
      plan_name: plan.name,
    });
    return { subscription: subscriptionRecord(subscription, now), new_balance: toUsd(user.balance_cents) };
  });
  if (!written.ok) return failure(500, Messages.storage);
  return success(written.value, `已开通【${plan.name}】`);
}

export function resetKey(store: FileStore, user: UserRecord, body: unknown): Outcome<{ subscription_id: string; new_api_key: string }> {
  const id = fields(body).subscription_id;
  if (id === undefined) return failure(400, SubscriptionMessages.subscriptionRequired);
  const subscription = ownSubscription(store.state, user, id);
  if (!subscription) return failure(404, SubscriptionMessages.subscriptionNotFound);
  const written = store.mutate(() => {
    subscription.api_key = newApiKey();
    return { subscription_id: subscription.id, new_api_key: subscription.api_key };
  });
  if (!written.ok) return failure(500, Messages.storage);
  return success(written.value, "API Key 已重置，旧密钥立即失效");
}

function readQuotaType(value: unknown): QuotaType | undefined {
  if (value === undefined || value === null || value === "") return "5h";
  if (value === "5h" || value === "4h") return "5h";
  if (value === "week" || value === "month") return value;
  return undefined;
}

// Which windows of a plan can be refilled: every text plan's 5-hour window (unless a week plan
// has used up its whole week), and the weekly and monthly windows of month plans.
function refillRefusal(subscription: SubscriptionRecord, type: QuotaType, now: number): string | undefined {
  if (subscription.modality === "image") return SubscriptionMessages.imagePlanNoQuota;
  if (subscription.expires_at <= now) return SubscriptionMessages.expired;
  if (type !== "5h" && subscription.period !== "month") return SubscriptionMessages.resetNotOffered;
  if (type === "5h" && subscription.period === "week" && remainingPercent(weeklyWindow(subscription, now)) <= 0) return SubscriptionMessages.weekExhausted;
  return undefined;
}

export function refillCostCents(subscription: SubscriptionRecord, type: QuotaType, now: number): { cents: number; available: number } {
  const available = remainingPercent(windowFor(subscription, type, now));
  const deficit = Math.max(0, 100 - available);
  const cents = deficit === 0 ? 50 : toCents((REFILL_PRICE_USD[type] * deficit) / 100);
  return { cents, available };
}

export function resetQuota(store: FileStore, user: UserRecord, body: unknown, now: number): Outcome<Record<string, unknown>> {
  const input = fields(body);
  if (input.subscription_id === undefined) return failure(400, SubscriptionMessages.subscriptionRequired);
  const subscription = ownSubscription(store.state, user, input.subscription_id);
  if (!subscription) return failure(404, SubscriptionMessages.subscriptionNotFound);
  const type = readQuotaType(input.quota_type);
  if (!type) return failure(400, SubscriptionMessages.quotaTypeInvalid);
  let confirmedCents: number | undefined;
  if (input.custom_cost !== undefined && input.custom_cost !== null) {
    const confirmed = typeof input.custom_cost === "string" ? Number(input.custom_cost) : input.custom_cost;
    if (typeof confirmed !== "number" || !Number.isFinite(confirmed) || confirmed < 0) return failure(400, SubscriptionMessages.costInvalid);
    confirmedCents = toCents(confirmed);
  }
  const refusal = refillRefusal(subscription, type, now);
  if (refusal) return failure(400, refusal);

  // The service prices the refill itself; the page's confirmed figure is honoured when it is
  // within the tolerance, and never makes the user pay more than needed.
  const live = refillCostCents(subscription, type, now).cents;
  if (confirmedCents !== undefined && !quoteHolds(type, live, confirmedCents)) return failure(409, SubscriptionMessages.priceChanged);
  const charge = confirmedCents === undefined ? live : Math.min(live, confirmedCents);
  if (user.balance_cents < charge) return failure(402, SubscriptionMessages.insufficientBalance);

  const written = store.mutate((state) => {
    subscription.refilled_at[type] = now;
    user.balance_cents -= charge;
    const label = type === "5h" ? "5 小时配额" : type === "week" ? "本周额度" : "本月额度";
    addOrder(state, now, {
      user_id: user.id,
      order_type: "QUOTA_RESET",
      actual_paid_cents: charge,
      nominal_amount_cents: charge,
      payment_method_label: "钱包余额",
      title: `补满 ${label} · ${subscription.plan_name}`,
      status: "PAID",
      plan_name: subscription.plan_name,
    });
    const balance = toUsd(user.balance_cents);
    return { subscription_id: subscription.id, quota_type: type, charged_usd: toUsd(charge), balance, new_balance: balance, message: REFILL_MESSAGES[type] };
  });
  if (!written.ok) return failure(500, Messages.storage);
  return success(written.value, REFILL_MESSAGES[type]);
}

export function renew(store: FileStore, user: UserRecord, body: unknown, now: number): Outcome<Record<string, unknown>> {
  const input = fields(body);
  if (input.subscription_id === undefined) return failure(400, SubscriptionMessages.subscriptionRequired);
  const subscription = ownSubscription(store.state, user, input.subscription_id);
  if (!subscription) return failure(404, SubscriptionMessages.subscriptionNotFound);
  const code = normalizeCode(input.code);
  if (!code) return failure(400, SubscriptionMessages.codeRequired);
  const record = store.state.codes.find((candidate) => candidate.code === code);
  if (!record || record.kind !== "renewal" || record.used_by) return failure(400, SubscriptionMessages.renewalCodeInvalid);
  if (record.period && record.period !== subscription.period) {
    return failure(400, SubscriptionMessages.renewalCodeOtherPeriod.replace("{period}", PERIOD_NAMES[record.period]));
  }

  const days = RENEWAL_DAYS[subscription.period];
  const written = store.mutate((state) => {
    // An expired plan restarts from today; a running one is extended from its expiry.
    subscription.expires_at = Math.max(subscription.expires_at, now) + days * DAY_MS;
    record.used_by = user.id;
    record.used_at = now;
    addOrder(state, now, {
      user_id: user.id,
      order_type: "PLAN_RENEW",
      actual_paid_cents: 0,
      nominal_amount_cents: 0,
      payment_method_label: "续费卡密",
      voucher_code: code,
      title: `续费 ${subscription.plan_name} +${days} 天`,
      status: "PAID",
      plan_name: subscription.plan_name,
    });
    return {
      subscription_id: subscription.id,
      new_expires_at: new Date(subscription.expires_at).toISOString(),
      added_days: days,
      message: `续费成功！已顺延 ${days} 天`,
    };
  });
  if (!written.ok) return failure(500, Messages.storage);
  return success(written.value, `续费成功！已顺延 ${days} 天`);
}
