// The wallet's order history as rows of the transaction list.
import { getTransactions, type TransactionFilters } from '@/api/wallet-api';
import type { TransactionRow } from '@/types/account';
import { mapTransaction } from '../utils/map-transaction';

export async function fetchUserTransactions(filters: TransactionFilters | undefined, balance: number): Promise<TransactionRow[]> {
  const reply = await getTransactions(filters);
  const list = Array.isArray(reply.transactions) ? reply.transactions : [];
  return list.map((order) => mapTransaction(order, balance));
}
