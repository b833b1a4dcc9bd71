// What the transaction screen shows of the list: the filter tabs, the search, the pages of seven
// rows and the three figures (which always cover the whole list, not the filter).
import { roundTo } from '@/lib/money';
import type { TranslationKey } from '@/i18n/translate';
import type { TransactionRow, TransactionType } from '@/types/account';

export const ROWS_PER_PAGE = 7;

export type TransactionTab = 'ALL' | 'QUOTA_RESET' | 'PURCHASE' | 'REDEEM_CODE' | 'API_CONSUMPTION' | 'WALLET_RECHARGE';

export const TRANSACTION_TABS: readonly { id: TransactionTab; label: TranslationKey; types: readonly TransactionType[] | null }[] = [
  { id: 'ALL', label: 'cockpit.transactions.tabAll', types: null },
  { id: 'QUOTA_RESET', label: 'cockpit.transactions.tabReset', types: ['QUOTA_RESET'] },
  { id: 'PURCHASE', label: 'cockpit.transactions.tabPurchase', types: ['PLAN_PURCHASE', 'PLAN_RENEW'] },
  { id: 'REDEEM_CODE', label: 'cockpit.transactions.tabRedeem', types: ['REDEEM_CODE'] },
  { id: 'API_CONSUMPTION', label: 'cockpit.transactions.tabApi', types: ['API_CONSUMPTION'] },
  { id: 'WALLET_RECHARGE', label: 'cockpit.transactions.tabRecharge', types: ['WALLET_RECHARGE'] },
];

export const TYPE_LABELS: Readonly<Record<TransactionType, TranslationKey>> = {
  QUOTA_RESET: 'cockpit.transactions.typeQuotaReset',
  PLAN_PURCHASE: 'cockpit.transactions.typePlanPurchase',
  PLAN_RENEW: 'cockpit.transactions.typePlanRenew',
  REDEEM_CODE: 'cockpit.transactions.typeRedeemCode',
  API_CONSUMPTION: 'cockpit.transactions.typeApiConsumption',
  WALLET_RECHARGE: 'cockpit.transactions.typeWalletRecharge',
};

/** Rows of a tab whose title, id or details contain the search text (any case). */
export function filterTransactions(rows: readonly TransactionRow[], tab: TransactionTab, search: string): TransactionRow[] {
  const types = TRANSACTION_TABS.find((item) => item.id === tab)?.types ?? null;
  const needle = search.trim().toLowerCase();
  return rows.filter((row) => {
    if (types && !types.includes(row.type)) return false;
    if (!needle) return true;
    return [row.title, row.id, row.details].some((field) => field.toLowerCase().includes(needle));
  });
}

export interface TransactionPage {
  rows: TransactionRow[];
  page: number;
  pageCount: number;
}

/** One page of seven rows; the page is kept inside 1..pageCount, and there is always one page. */
export function pageOf(rows: readonly TransactionRow[], page: number): TransactionPage {
  const pageCount = Math.max(1, Math.ceil(rows.length / ROWS_PER_PAGE));
  const current = Math.min(Math.max(1, Math.floor(page) || 1), pageCount);
  return { rows: rows.slice((current - 1) * ROWS_PER_PAGE, current * ROWS_PER_PAGE), page: current, pageCount };
}

export interface TransactionFigures {
  totalSpent: number;
  resetSpent: number;
  resetCount: number;
  redeemCount: number;
}

/**
 * Spending in total and on refills, summed in cents so that many rows do not drift. A refunded
 * order moved no money and counts for nothing.
 */
export function transactionFigures(rows: readonly TransactionRow[]): TransactionFigures {
  let spentCents = 0;
  let resetCents = 0;
  let resetCount = 0;
  let redeemCount = 0;
  for (const row of rows) {
    if (row.status === 'FAILED') continue;
    const cents = Math.round(row.amount * 100);
    if (cents < 0) spentCents -= cents;
    if (row.type === 'QUOTA_RESET') {
      resetCents += Math.abs(cents);
      resetCount += 1;
    }
    if (row.type === 'REDEEM_CODE') redeemCount += 1;
  }
  return { totalSpent: roundTo(spentCents / 100, 2), resetSpent: roundTo(resetCents / 100, 2), resetCount, redeemCount };
}
