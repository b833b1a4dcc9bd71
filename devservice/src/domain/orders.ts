// The wallet and order history of an account: recording an order and listing them with the
// filters of the transactions screen.
import type { OrderRecord, OrderType, State, UserRecord } from "../store/state.ts";
import { failure, success, type Outcome } from "../http/envelope.ts";
import { newOrderId } from "./ids.ts";
import { toUsd } from "./money.ts";

export const OrderMessages = {
  orderTypeInvalid: "未知的订单类型 orderType",
  dateInvalid: "日期格式应为 YYYY-MM-DD",
  pageInvalid: "page 必须是正整数",
  pageSizeInvalid: "pageSize 必须是 1 到 100 的整数",
} as const;

const ORDER_TYPES: readonly OrderType[] = ["RECHARGE_BALANCE", "REDEEM_BALANCE", "BALANCE_SUBSCRIBE", "DIRECT_SUBSCRIBE", "VOUCHER_SUBSCRIBE", "PLAN_RENEW", "QUOTA_RESET"];
const MONEY_IN: readonly OrderType[] = ["RECHARGE_BALANCE", "REDEEM_BALANCE"];
const DAY_MS = 86_400_000;

// What an order did to the wallet: top-ups add, payments from the balance subtract; direct
// payments, code activations, renewals and refunded orders leave it alone.
export function walletDeltaCents(order: Pick<OrderRecord, "order_type" | "status" | "actual_paid_cents" | "nominal_amount_cents" | "payment_method_label">): number {
  if (order.status !== "PAID") return 0;
  if (MONEY_IN.includes(order.order_type)) return order.nominal_amount_cents;
  if (order.order_type === "BALANCE_SUBSCRIBE" || order.order_type === "QUOTA_RESET") return -order.actual_paid_cents;
  return 0;
}

// Call after the balance changed: the order keeps the balance it left behind.
export function addOrder(state: State, now: number, order: Omit<OrderRecord, "id" | "created_at" | "balance_after_cents">): OrderRecord {
  const owner = state.users.find((user) => user.id === order.user_id);
  const record: OrderRecord = { id: newOrderId(now), created_at: now, ...order, balance_after_cents: owner?.balance_cents };
  state.orders.push(record);
  return record;
}

export function orderView(order: OrderRecord): Record<string, unknown> {
  const view: Record<string, unknown> = {
    id: order.id,
    created_at: new Date(order.created_at).toISOString(),
    order_type: order.order_type,
    actual_paid_usd: toUsd(order.actual_paid_cents),
    nominal_amount_usd: toUsd(order.nominal_amount_cents),
    title: order.title,
    status: order.status,
  };
  for (const key of ["payment_method_label", "voucher_code", "channel_name", "plan_name"] as const) {
    if (order[key] !== undefined) view[key] = order[key];
  }
  if (order.balance_after_cents !== undefined) view.balance_after_usd = toUsd(order.balance_after_cents);
  return view;
}

// A date-only bound covers the whole day (in UTC); a full date-time is taken as it is.
function readDate(value: unknown, endOfDay: boolean): Outcome<number | undefined> {
  if (value === undefined || value === "") return success(undefined);
  if (typeof value !== "string") return failure(400, OrderMessages.dateInvalid);
  const dateOnly = /^\d{4}-\d{2}-\d{2}$/.test(value);
  const ms = Date.parse(dateOnly ? `${value}T00:00:00Z` : value);
  if (Number.isNaN(ms)) return failure(400, OrderMessages.dateInvalid);
  return success(dateOnly && endOfDay ? ms + DAY_MS - 1 : ms);
}

export function readPositiveInt(value: unknown, fallback: number, max: number): number | undefined {
  if (value === undefined || value === "") return fallback;
  const text = String(value);
  if (!/^\d{1,9}$/.test(text)) return undefined;
  const number = Number(text);
  return number >= 1 && number <= max ? number : undefined;
}

export function listOrders(state: State, user: UserRecord, query: Record<string, unknown>): Outcome<Record<string, unknown>> {
  const orderType = query.orderType;
  if (orderType !== undefined && orderType !== "" && orderType !== "ALL" && !ORDER_TYPES.includes(orderType as OrderType)) {
    return failure(400, OrderMessages.orderTypeInvalid);
  }
  const start = readDate(query.startDate, false);
  if (!start.ok) return start;
  const end = readDate(query.endDate, true);
  if (!end.ok) return end;
  const page = readPositiveInt(query.page, 1, 1_000_000);
  if (page === undefined) return failure(400, OrderMessages.pageInvalid);
  const pageSize = readPositiveInt(query.pageSize, 100, 100);
  if (pageSize === undefined) return failure(400, OrderMessages.pageSizeInvalid);
  const keyword = typeof query.keyword === "string" ? query.keyword.trim().toLowerCase() : "";

  const own = state.orders.filter((order) => order.user_id === user.id).sort((a, b) => b.created_at - a.created_at);
  const matching = own.filter((order) => {
    if (orderType && orderType !== "ALL" && order.order_type !== orderType) return false;
    if (start.value !== undefined && order.created_at < start.value) return false;
    if (end.value !== undefined && order.created_at > end.value) return false;
    if (keyword) {
      const haystack = [order.id, order.title, order.voucher_code, order.plan_name, order.payment_method_label].filter(Boolean).join(" ").toLowerCase();
      if (!haystack.includes(keyword)) return false;
    }
    return true;
  });

  const paid = matching.filter((order) => order.status === "PAID");
  const sum = (orders: OrderRecord[], pick: (order: OrderRecord) => number) => toUsd(orders.reduce((total, order) => total + pick(order), 0));
  const metrics = {
    total_recharge_usd: sum(paid.filter((order) => MONEY_IN.includes(order.order_type)), (order) => order.nominal_amount_cents),
    total_spent_usd: sum(paid.filter((order) => !MONEY_IN.includes(order.order_type)), (order) => order.actual_paid_cents),
    quota_reset_count: paid.filter((order) => order.order_type === "QUOTA_RESET").length,
    order_count: matching.length,
  };
  const rows = matching.slice((page - 1) * pageSize, page * pageSize).map(orderView);
  return success({ transactions: rows, metrics, total: matching.length, page, pageSize });
}
