// The wallet's order history as rows of the transaction list. The service sends it in pages;
// every page is fetched so that the totals and the row count cover all orders.
import { getTransactions, type TransactionFilters } from '@/api/wallet-api';
import { ANY_SESSION, type SessionCheck } from '@/lib/session-check';
import type { TransactionRow } from '@/types/account';
import { mapTransaction } from '../utils/map-transaction';

/** The largest page the service serves. */
export const TRANSACTION_PAGE_SIZE = 100;
/** A bound on the pages asked for, so a service that never says "done" cannot loop forever. */
const MAX_PAGES = 200;

/** All orders, page after page, until the service's total is reached or a page comes back
 *  short or with nothing new, or the session that asked has ended (the pages after that would
 *  be asked for with another account's token, or with none). Filters that name a page ask for
 *  that page alone. */
async function fetchAllOrders(filters: TransactionFilters, current: SessionCheck): Promise<Record<string, unknown>[]> {
  if (filters.page !== undefined) return (await getTransactions(filters)).transactions;
  const pageSize = filters.pageSize ?? TRANSACTION_PAGE_SIZE;
  const orders: Record<string, unknown>[] = [];
  const seen = new Set<unknown>();
  for (let page = 1; page <= MAX_PAGES; page += 1) {
    const reply = await getTransactions({ ...filters, page, pageSize });
    const fresh = reply.transactions.filter((order) => order.id === undefined || !seen.has(order.id));
    for (const order of fresh) seen.add(order.id);
    orders.push(...fresh);
    const done = reply.transactions.length < pageSize || fresh.length === 0 || (reply.total !== undefined && orders.length >= reply.total);
    if (done || !current()) break;
  }
  return orders;
}

export async function fetchUserTransactions(
  filters: TransactionFilters | undefined,
  balance: number,
  current: SessionCheck = ANY_SESSION,
): Promise<TransactionRow[]> {
  const orders = await fetchAllOrders(filters ?? {}, current);
  return orders.map((order) => mapTransaction(order, balance));
}
