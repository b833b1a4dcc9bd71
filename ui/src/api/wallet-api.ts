// The wallet's two service calls: the transaction list and the exchange rates.
import { apiRequest, withQuery } from '@/lib/api-client';

export interface TransactionFilters {
  orderType?: string;
  keyword?: string;
  startDate?: string;
  endDate?: string;
  page?: number;
  pageSize?: number;
}

export interface TransactionsReply {
  transactions?: Record<string, unknown>[];
  metrics?: Record<string, unknown>;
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
  return (await apiRequest<TransactionsReply | undefined>(path)) ?? {};
}

export async function getExchangeRateList(): Promise<ExchangeRate[]> {
  const data = await apiRequest<{ rates?: ExchangeRate[] } | undefined>('/api/v1/exchange-rates');
  return Array.isArray(data?.rates) ? data.rates : [];
}
