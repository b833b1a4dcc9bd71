import { describe, expect, it } from 'vitest';
import { formatOrderTime, mapTransaction } from './map-transaction';
import { filterTransactions, pageOf, transactionFigures } from './transaction-view';
import type { TransactionRow } from '@/types/account';

describe('order types and amounts', () => {
  it.each([
    ['RECHARGE_BALANCE', { actual_paid_usd: 20, nominal_amount_usd: 25 }, 'WALLET_RECHARGE', 20],
    ['RECHARGE_BALANCE', { actual_paid_usd: 0, nominal_amount_usd: 25 }, 'WALLET_RECHARGE', 25],
    ['REDEEM_BALANCE', { nominal_amount_usd: 10 }, 'REDEEM_CODE', 10],
    ['REDEEM_BALANCE', {}, 'REDEEM_CODE', 0],
    ['BALANCE_SUBSCRIBE', { nominal_amount_usd: 29.9, actual_paid_usd: 1 }, 'PLAN_PURCHASE', -29.9],
    ['BALANCE_SUBSCRIBE', { nominal_amount_usd: -29.9 }, 'PLAN_PURCHASE', -29.9],
    ['DIRECT_SUBSCRIBE', { actual_paid_usd: 19.9, nominal_amount_usd: 29.9 }, 'PLAN_PURCHASE', -19.9],
    ['DIRECT_SUBSCRIBE', { actual_paid_usd: 0, nominal_amount_usd: 29.9 }, 'PLAN_PURCHASE', -29.9],
    ['VOUCHER_SUBSCRIBE', { nominal_amount_usd: 29.9 }, 'REDEEM_CODE', 0],
    ['QUOTA_RESET', { actual_paid_usd: 1.15, nominal_amount_usd: 1.15 }, 'QUOTA_RESET', -1.15],
    ['PLAN_RENEW', { actual_paid_usd: 0, nominal_amount_usd: 0 }, 'PLAN_RENEW', 0],
    ['API_CONSUMPTION', { actual_paid_usd: 0.37 }, 'API_CONSUMPTION', -0.37],
    ['SOMETHING_NEW', { actual_paid_usd: 5 }, 'PLAN_PURCHASE', -5],
    [undefined, { actual_paid_usd: 'lots', nominal_amount_usd: null }, 'PLAN_PURCHASE', 0],
  ])('%s %o is %s of %s', (orderType, amounts, type, amount) => {
    const row = mapTransaction({ order_type: orderType, ...amounts }, 50);
    expect(row.type).toBe(type);
    expect(row.amount).toBe(amount);
    expect(Object.is(row.amount, -0)).toBe(false);
  });

  it('status: only a refunded order failed', () => {
    expect(mapTransaction({ status: 'REFUNDED' }, 0).status).toBe('FAILED');
    expect(mapTransaction({ status: 'PAID' }, 0).status).toBe('SUCCESS');
    expect(mapTransaction({}, 0).status).toBe('SUCCESS');
  });
});

describe('details, balance and time', () => {
  it.each([
    [{ payment_method_label: '钱包余额', voucher_code: 'ZV1', channel_name: '渠道A' }, '[钱包余额] Code: ZV1 (渠道A)'],
    [{ payment_method_label: '钱包余额', channel_name: '官网直营' }, '[钱包余额]'],
    [{ channel_name: 'Direct' }, '标题'],
    [{ voucher_code: 'ZV1' }, 'Code: ZV1'],
    [{}, '标题'],
  ])('%o gives %s', (fields, details) => {
    expect(mapTransaction({ title: '标题', ...fields }, 0).details).toBe(details);
  });

  it('the balance after a row is the service figure when sent, else the balance now', () => {
    expect(mapTransaction({ balance_after_usd: 12.5 }, 99).balanceAfter).toBe(12.5);
    expect(mapTransaction({ balance_after_usd: '12.5' }, 99).balanceAfter).toBe(99);
    expect(mapTransaction({}, 99).balanceAfter).toBe(99);
  });

  it('local time with two-digit parts, "-" when unreadable', () => {
    expect(formatOrderTime(new Date(2026, 2, 4, 5, 6, 7).toISOString())).toBe('2026-03-04 05:06:07');
    expect(formatOrderTime('yesterday')).toBe('-');
    expect(formatOrderTime(undefined)).toBe('-');
    expect(formatOrderTime({})).toBe('-');
  });

  it.each([null, 7, 'x', [], { id: 5, title: 9, plan_name: '' }])('malformed %o maps without throwing', (raw) => {
    const row = mapTransaction(raw, 3);
    expect(row).toMatchObject({ type: 'PLAN_PURCHASE', amount: 0, balanceAfter: 3, status: 'SUCCESS', timeFormatted: '-' });
    expect(row.planName).toBeUndefined();
  });
});

const row = (id: string, type: TransactionRow['type'], amount: number, title = id, details = ''): TransactionRow => ({
  id,
  type,
  amount,
  title,
  details,
  timestamp: '',
  timeFormatted: '-',
  balanceAfter: 0,
  status: 'SUCCESS',
});

const ROWS: TransactionRow[] = [
  row('ORD-1', 'QUOTA_RESET', -1.15, '补满 5 小时配额'),
  row('ORD-2', 'QUOTA_RESET', -0.01),
  row('ORD-3', 'PLAN_PURCHASE', -29.9),
  row('ORD-4', 'PLAN_RENEW', 0),
  row('ORD-5', 'REDEEM_CODE', 10, '美金卡密', 'Code: ZVUSD10'),
  row('ORD-6', 'WALLET_RECHARGE', 50),
  row('ORD-7', 'API_CONSUMPTION', -0.1),
  row('ORD-8', 'PLAN_PURCHASE', -0.2),
];

describe('transaction screen view', () => {
  it.each([
    ['ALL', '', 8],
    ['QUOTA_RESET', '', 2],
    ['PURCHASE', '', 3],
    ['REDEEM_CODE', '', 1],
    ['API_CONSUMPTION', '', 1],
    ['WALLET_RECHARGE', '', 1],
    ['ALL', 'zvusd10', 1],
    ['ALL', 'ord-', 8],
    ['ALL', '5 小时', 1],
    ['QUOTA_RESET', 'ORD-3', 0],
    ['ALL', 'no such thing', 0],
  ] as const)('tab %s with search "%s" keeps %i rows', (tab, search, count) => {
    expect(filterTransactions(ROWS, tab, search)).toHaveLength(count);
  });

  it('pages of seven, always at least one page, out-of-range pages clamped', () => {
    expect(pageOf(ROWS, 1)).toMatchObject({ page: 1, pageCount: 2 });
    expect(pageOf(ROWS, 1).rows).toHaveLength(7);
    expect(pageOf(ROWS, 2).rows.map((r) => r.id)).toEqual(['ORD-8']);
    expect(pageOf(ROWS, 9).page).toBe(2);
    expect(pageOf([], 1)).toEqual({ rows: [], page: 1, pageCount: 1 });
  });

  it('figures sum the spending in cents over the whole list', () => {
    expect(transactionFigures(ROWS)).toEqual({ totalSpent: 31.36, resetSpent: 1.16, resetCount: 2, redeemCount: 1 });
    const refunded = { ...row('ORD-9', 'QUOTA_RESET', -5), status: 'FAILED' as const };
    expect(transactionFigures([...ROWS, refunded])).toEqual({ totalSpent: 31.36, resetSpent: 1.16, resetCount: 2, redeemCount: 1 });
    expect(transactionFigures([])).toEqual({ totalSpent: 0, resetSpent: 0, resetCount: 0, redeemCount: 0 });
  });
});
