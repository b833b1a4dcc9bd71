// Exchange rates for the local-currency figures of the payment methods: cached for ten minutes
// after a successful fetch; a failed fetch keeps the cache (the built-in rates at first) and is
// asked again on the next call.
import { getExchangeRateList, type ExchangeRate } from './wallet-api';

export const EXCHANGE_RATE_TTL_MS = 600_000;

export const PRESET_RATES: readonly ExchangeRate[] = Object.freeze([
  { code: 'CNY', name: '人民币 (RMB)', symbol: '¥', rate: 7.235, is_enabled: true },
  { code: 'EUR', name: '欧元 (Euro)', symbol: '€', rate: 0.921, is_enabled: true },
  { code: 'HKD', name: '港币 (HKD)', symbol: 'HK$', rate: 7.785, is_enabled: true },
  { code: 'JPY', name: '日元 (Yen)', symbol: '¥', rate: 154.65, is_enabled: true },
]);

let cache: readonly ExchangeRate[] = PRESET_RATES;
let fetchedAt: number | null = null;

export async function getExchangeRates(now: () => number = Date.now): Promise<readonly ExchangeRate[]> {
  if (cache.length > 0 && fetchedAt !== null && now() - fetchedAt < EXCHANGE_RATE_TTL_MS) return cache;
  try {
    const rates = await getExchangeRateList();
    if (rates.length > 0) {
      cache = rates;
      fetchedAt = now();
    }
  } catch (error) {
    console.warn('获取后台最新汇率失败，已降级为预置基准牌价:', error);
  }
  return cache;
}

/** Units of a currency per US dollar, from a list of rates; the built-in figure when it is missing. */
export function rateOf(rates: readonly ExchangeRate[], code: string): number {
  const found = rates.find((rate) => rate.code === code && typeof rate.rate === 'number' && rate.rate > 0);
  return found?.rate ?? PRESET_RATES.find((rate) => rate.code === code)?.rate ?? 1;
}

/** Forgets the cache (tests start from the built-in rates). */
export function resetExchangeRateCache(): void {
  cache = PRESET_RATES;
  fetchedAt = null;
}
