// Redeeming a prepaid code: a wallet top-up adds its face value to the balance, a plan code opens
// a new subscription. Renewal codes are redeemed against a plan (subscriptions.ts), not here.
import type { FileStore } from "../store/file-store.ts";
import type { UserRecord } from "../store/state.ts";
import { failure, Messages, success, type Outcome } from "../http/envelope.ts";
import { toUsd } from "./money.ts";
import { findPlan, isSubscriptionPlan, subscriptionFromPlan } from "./plans.ts";
import { addOrder } from "./orders.ts";

export const CodeMessages = {
  codeRequired: "请输入卡密兑换码",
  codeInvalid: "卡密无效或已被使用，请核对后再试。",
  renewalCodeHere: "这是套餐续费码，请在套餐卡片上点击“续费”使用",
} as const;

// Codes are compared trimmed, in upper case and without the dashes or spaces people type.
export function normalizeCode(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const code = value.trim().toUpperCase().replace(/[\s-]/g, "");
  return code.length > 0 && code.length <= 64 ? code : undefined;
}

export function redeem(store: FileStore, user: UserRecord, body: unknown, now: number): Outcome<Record<string, unknown>> {
  const raw = typeof body === "object" && body !== null ? (body as Record<string, unknown>).code : undefined;
  const code = normalizeCode(raw);
  if (!code) return failure(400, CodeMessages.codeRequired);
  const record = store.state.codes.find((candidate) => candidate.code === code);
  if (!record || record.used_by) return failure(400, CodeMessages.codeInvalid);
  if (record.kind === "renewal") return failure(400, CodeMessages.renewalCodeHere);

  if (record.kind === "balance") {
    const written = store.mutate((state) => {
      user.balance_cents += record.face_value_cents;
      record.used_by = user.id;
      record.used_at = now;
      addOrder(state, now, {
        user_id: user.id,
        order_type: "REDEEM_BALANCE",
        actual_paid_cents: 0,
        nominal_amount_cents: record.face_value_cents,
        payment_method_label: "美金卡密",
        voucher_code: code,
        title: `美金卡密充值 $${toUsd(record.face_value_cents).toFixed(2)}`,
        status: "PAID",
      });
      return { type: "BALANCE", face_value_usd: toUsd(record.face_value_cents), new_balance: toUsd(user.balance_cents) };
    });
    if (!written.ok) return failure(500, Messages.storage);
    return success(written.value, "兑换成功");
  }

  const plan = findPlan(store.state, record.plan_id);
  if (!plan || !isSubscriptionPlan(plan)) return failure(400, CodeMessages.codeInvalid);
  const written = store.mutate((state) => {
    const subscription = subscriptionFromPlan(plan, user.id, now);
    state.subscriptions.push(subscription);
    record.used_by = user.id;
    record.used_at = now;
    addOrder(state, now, {
      user_id: user.id,
      order_type: "VOUCHER_SUBSCRIBE",
      actual_paid_cents: 0,
      nominal_amount_cents: plan.price_cents,
      payment_method_label: "套餐卡密",
      voucher_code: code,
      title: `卡密激活 ${plan.name}`,
      status: "PAID",
      plan_name: plan.name,
    });
    return { type: "SUBSCRIPTION", face_value_usd: toUsd(plan.price_cents), new_balance: toUsd(user.balance_cents), plan_name: plan.name, subscription_id: subscription.id };
  });
  if (!written.ok) return failure(500, Messages.storage);
  return success(written.value, "兑换成功");
}
