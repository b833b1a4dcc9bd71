// The wallet's two service calls: the transaction list and the exchange rates.
import { apiRequest, withQuery } from '@/lib/api-client';
import { replyNumber, replyRecord, replyRecords, replyText } from '@/lib/reply-fields';

export interface TransactionFilters {
  orderType?: string;
  keyword?: string;
  startDate?: string;
  endDate?: string;
  page?: number;
  pageSize?: number;
}

export interface TransactionsReply {
  transactions: Record<string, unknown>[];
  total?: number;
}

export interface ExchangeRate {
  code: string;
  name: string;
  symbol: string;
  rate: number;
  is_enabled: boolean;
}

export async function getTransactions(filters: TransactionFilters = {}): Promise<TransactionsReply> {
  const path = withQuery('/api/v1/user/transactions', {
    orderType: filters.orderType && filters.orderType !== 'ALL' ? filters.orderType : undefined,
    keyword: filters.keyword,
    startDate: filters.startDate,
    endDate: filters.endDate,
    page: filters.page,
    pageSize: filters.pageSize,
  });
  const reply = replyRecord(await apiRequest<unknown>(path));
  return { transactions: replyRecords(reply.transactions), total: replyNumber(reply.total) };
}

/** One rate of the reply, or null when it has no code or no usable rate. */
export function toExchangeRate(raw: Record<string, unknown>): ExchangeRate | null {
  const code = replyText(raw.code);
  const rate = replyNumber(raw.rate);
  if (!code || rate === undefined || rate <= 0) return null;
  return { code, name: replyText(raw.name) ?? code, symbol: replyText(raw.symbol) ?? '', rate, is_enabled: raw.is_enabled !== false };
}

export async function getExchangeRateList(): Promise<ExchangeRate[]> {
  const data = replyRecord(await apiRequest<unknown>('/api/v1/exchange-rates'));
  return replyRecords(data.rates)
    .map(toExchangeRate)
    .filter((rate): rate is ExchangeRate => rate !== null);
}
