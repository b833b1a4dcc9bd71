// A new state file: the catalogue plus one demo account with a month, week, day and image
// plan (and one expired plan), a wallet history and simulated traffic, all dated relative to the
// moment of seeding so the demo looks alive.
import { newId } from "../domain/ids.ts";
import { walletDeltaCents } from "../domain/orders.ts";
import { findPlan, isSubscriptionPlan, subscriptionFromPlan } from "../domain/plans.ts";
import type { OrderRecord, State, SubscriptionRecord, UserRecord } from "./state.ts";
import { STATE_SCHEMA } from "./state.ts";
import { codes, EXCHANGE_RATES, notifications, PLANS } from "./catalogue.ts";

export interface DemoAccount {
  email: string;
  passwordHash: string;
}

const HOUR = 3_600_000;
const DAY = 24 * HOUR;

// Which plans the demo account holds, when each started, and how busy its key is.
const DEMO_SUBSCRIPTIONS = [
  { plan: "plan_std_4h", startedAgo: 12 * DAY, peak: 14 },
  { plan: "plan_week_pro", startedAgo: 3 * DAY, peak: 8 },
  { plan: "plan_day_pass", startedAgo: 10 * HOUR, peak: 6 },
  { plan: "plan_image_month", startedAgo: 5 * DAY, peak: 2 },
  { plan: "plan_deepseek_month", startedAgo: 32 * DAY, peak: 5 },
] as const;

function demoOrders(userId: string, now: number): OrderRecord[] {
  const order = (ageMs: number, serial: number, fields: Omit<OrderRecord, "id" | "user_id" | "created_at">): OrderRecord => {
    const created = now - ageMs;
    const stamp = new Date(created).toISOString().replace(/[-:TZ.]/g, "").slice(0, 14);
    return { id: `ORD${stamp}${String(serial).padStart(6, "0")}`, user_id: userId, created_at: created, ...fields };
  };
  return [
    order(40 * DAY, 104211, { order_type: "RECHARGE_BALANCE", actual_paid_cents: 10000, nominal_amount_cents: 10000, payment_method_label: "USDT (TRC20)", channel_name: "官网直营", title: "钱包充值 $100.00", status: "PAID" }),
    order(36 * DAY, 104388, { order_type: "RECHARGE_BALANCE", actual_paid_cents: 2000, nominal_amount_cents: 2000, payment_method_label: "微信支付", channel_name: "官网直营", title: "钱包充值 $20.00", status: "REFUNDED" }),
    order(32 * DAY, 104502, { order_type: "BALANCE_SUBSCRIBE", actual_paid_cents: 1500, nominal_amount_cents: 1500, payment_method_label: "钱包余额", title: "订购 DeepSeek R1 / V3 满血推理月度包", status: "PAID", plan_name: "DeepSeek R1 / V3 满血推理月度包" }),
    order(12 * DAY, 105117, { order_type: "BALANCE_SUBSCRIBE", actual_paid_cents: 2000, nominal_amount_cents: 2000, payment_method_label: "钱包余额", title: "订购 双模月度尊享订阅", status: "PAID", plan_name: "双模月度尊享订阅" }),
    order(11 * DAY, 105240, { order_type: "REDEEM_BALANCE", actual_paid_cents: 0, nominal_amount_cents: 5000, payment_method_label: "美金卡密", voucher_code: "ZVUSD50GIFT00017", channel_name: "淘宝授权店", title: "美金卡密充值 $50.00", status: "PAID" }),
    order(8 * DAY, 105561, { order_type: "QUOTA_RESET", actual_paid_cents: 115, nominal_amount_cents: 115, payment_method_label: "钱包余额", title: "补满 5 小时配额 · 双模月度尊享订阅", status: "PAID", plan_name: "双模月度尊享订阅" }),
    order(5 * DAY, 105902, { order_type: "BALANCE_SUBSCRIBE", actual_paid_cents: 1200, nominal_amount_cents: 1200, payment_method_label: "钱包余额", title: "订购 GPT 生图专属月卡", status: "PAID", plan_name: "GPT 生图专属月卡" }),
    order(3 * DAY, 106033, { order_type: "DIRECT_SUBSCRIBE", actual_paid_cents: 700, nominal_amount_cents: 700, payment_method_label: "支付宝", channel_name: "Direct", title: "订购 全能周度冲刺卡", status: "PAID", plan_name: "全能周度冲刺卡" }),
    order(10 * HOUR, 106270, { order_type: "VOUCHER_SUBSCRIBE", actual_paid_cents: 0, nominal_amount_cents: 200, payment_method_label: "套餐卡密", voucher_code: "ZVDAYPASSGIFT021", title: "卡密激活 极速畅享日卡", status: "PAID", plan_name: "极速畅享日卡" }),
  ];
}

// The demo history starts from an empty wallet; each order keeps the balance it left behind.
function withBalances(orders: OrderRecord[]): OrderRecord[] {
  let balance = 0;
  return [...orders]
    .sort((a, b) => a.created_at - b.created_at)
    .map((order) => {
      balance += walletDeltaCents(order);
      return { ...order, balance_after_cents: balance };
    });
}

export function seedState(demo: DemoAccount, now: number): State {
  const user: UserRecord = { id: newId("usr"), email: demo.email.toLowerCase(), password_hash: demo.passwordHash, balance_cents: 10185, created_at: now - 41 * DAY };
  const state: State = {
    schema: STATE_SCHEMA,
    seeded_at: now,
    users: [user],
    sessions: [],
    subscriptions: [],
    orders: withBalances(demoOrders(user.id, now)),
    // The codes of the demo history are spent, so entering them again is refused.
    codes: [
      ...codes(),
      { code: "ZVUSD50GIFT00017", kind: "balance", face_value_cents: 5000, used_by: user.id, used_at: now - 11 * DAY },
      { code: "ZVDAYPASSGIFT021", kind: "plan", plan_id: "plan_day_pass", used_by: user.id, used_at: now - 10 * HOUR },
    ],
    plans: structuredClone(PLANS),
    notifications: notifications(now),
    exchange_rates: structuredClone(EXCHANGE_RATES),
  };
  for (const entry of DEMO_SUBSCRIPTIONS) {
    const plan = findPlan(state, entry.plan);
    if (!plan || !isSubscriptionPlan(plan)) continue;
    const subscription: SubscriptionRecord = subscriptionFromPlan(plan, user.id, now - entry.startedAgo);
    subscription.traffic = { peak_requests_per_hour: entry.peak };
    state.subscriptions.push(subscription);
  }
  return state;
}
