// Turns one order record of the service into a row of the transaction list: its row type, the
// signed amount, the balance after it, the summary line and the local time. Absent or wrongly
// typed numbers count as 0; nothing here throws.
import { finiteNumber, roundTo } from '@/lib/money';
import type { TransactionRow, TransactionType } from '@/types/account';

type OrderRecord = Record<string, unknown>;

const paidOrNominal = (order: OrderRecord) => {
  const paid = finiteNumber(order.actual_paid_usd) ?? 0;
  return paid > 0 ? paid : (finiteNumber(order.nominal_amount_usd) ?? 0);
};
const nominal = (order: OrderRecord) => finiteNumber(order.nominal_amount_usd) ?? 0;
const spent = (amount: (order: OrderRecord) => number) => (order: OrderRecord) => -Math.abs(amount(order));

interface OrderKind {
  type: TransactionType;
  amount: (order: OrderRecord) => number;
}

/** An order type this page does not know is shown as a purchase paid directly. */
const OTHER_ORDER: OrderKind = { type: 'PLAN_PURCHASE', amount: spent(paidOrNominal) };

/** Row type and signed amount of each order type the service sends. */
const ORDER_TYPES: Readonly<Record<string, OrderKind>> = {
  RECHARGE_BALANCE: { type: 'WALLET_RECHARGE', amount: paidOrNominal },
  REDEEM_BALANCE: { type: 'REDEEM_CODE', amount: nominal },
  BALANCE_SUBSCRIBE: { type: 'PLAN_PURCHASE', amount: spent(nominal) },
  DIRECT_SUBSCRIBE: OTHER_ORDER,
  VOUCHER_SUBSCRIBE: { type: 'REDEEM_CODE', amount: () => 0 },
  QUOTA_RESET: { type: 'QUOTA_RESET', amount: spent(paidOrNominal) },
  PLAN_RENEW: { type: 'PLAN_RENEW', amount: spent(paidOrNominal) },
  API_CONSUMPTION: { type: 'API_CONSUMPTION', amount: spent(paidOrNominal) },
};

/** Sales channels that are the service itself and are not worth naming in a row. */
const OWN_CHANNELS = new Set(['官网直营', 'Direct']);

const two = (n: number) => String(n).padStart(2, '0');

/** "YYYY-MM-DD HH:mm:ss" in local time; "-" when absent or unreadable. */
export function formatOrderTime(value: unknown): string {
  if (typeof value !== 'string' && typeof value !== 'number') return '-';
  const at = new Date(value);
  if (value === '' || Number.isNaN(at.getTime())) return '-';
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
}

function presentText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function detailsOf(order: OrderRecord, title: string): string {
  const method = presentText(order.payment_method_label);
  const code = presentText(order.voucher_code);
  const channel = presentText(order.channel_name);
  if (!method && !code && !channel) return title;
  let details = method ? `[${method}]` : '';
  if (code) details += ` Code: ${code}`;
  if (channel && !OWN_CHANNELS.has(channel)) details += ` (${channel})`;
  const trimmed = details.trim();
  return trimmed === '' ? title : trimmed;
}

/**
 * One row. The balance after the change is the service's `balance_after_usd` when it sends one;
 * otherwise the balance at loading time stands for every row.
 */
export function mapTransaction(value: unknown, balanceNow: number): TransactionRow {
  const order: OrderRecord = typeof value === 'object' && value !== null ? (value as OrderRecord) : {};
  const kind = ORDER_TYPES[String(order.order_type)] ?? OTHER_ORDER;
  const title = presentText(order.title) ?? '';
  const planName = presentText(order.plan_name);
  return {
    id: presentText(order.id) ?? (typeof order.id === 'number' ? String(order.id) : ''),
    timestamp: typeof order.created_at === 'string' ? order.created_at : '',
    timeFormatted: formatOrderTime(order.created_at),
    type: kind.type,
    title,
    amount: roundTo(kind.amount(order), 2),
    balanceAfter: finiteNumber(order.balance_after_usd) ?? balanceNow,
    status: order.status === 'REFUNDED' ? 'FAILED' : 'SUCCESS',
    details: detailsOf(order, title),
    ...(planName ? { planName } : {}),
  };
}
