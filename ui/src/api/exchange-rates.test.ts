// The exchange-rate cache against a real loopback service: one request per ten minutes while
// it succeeds, one per call while it fails, and the built-in rates until a fetch succeeds.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import { reply, startServer, type TestServer } from '@/test/loopback-server';
import { EXCHANGE_RATE_TTL_MS, getExchangeRates, rateOf, resetExchangeRateCache } from './exchange-rates';

let server: TestServer | undefined;
let clock = 1_000_000;
const now = () => clock;

async function serve(status: number, body: unknown) {
  server = await startServer(reply(status, JSON.stringify(body)));
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
}

beforeEach(() => {
  resetExchangeRateCache();
  clock = 1_000_000;
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(async () => {
  await server?.close();
  server = undefined;
});

const rates = [{ code: 'CNY', name: '人民币', symbol: '¥', rate: 7.1, is_enabled: true }];

describe('exchange rates', () => {
  it('asks at most once per ten minutes while the service answers', async () => {
    await serve(200, { code: 0, data: { rates } });
    expect(rateOf(await getExchangeRates(now), 'CNY')).toBe(7.1);
    clock += EXCHANGE_RATE_TTL_MS - 1;
    await getExchangeRates(now);
    expect(server!.hits).toHaveLength(1);
    clock += 1;
    await getExchangeRates(now);
    expect(server!.hits).toHaveLength(2);
  });

  it('falls back silently and asks again on every call while the service fails', async () => {
    await serve(500, { code: 500, message: 'down' });
    expect(rateOf(await getExchangeRates(now), 'CNY')).toBe(7.235);
    await getExchangeRates(now);
    await getExchangeRates(now);
    expect(server!.hits).toHaveLength(3);
    expect(console.warn).toHaveBeenCalledWith('获取后台最新汇率失败，已降级为预置基准牌价:', expect.anything());
  });

  it('an empty list keeps the cache and records no time', async () => {
    await serve(200, { code: 0, data: { rates: [] } });
    expect(rateOf(await getExchangeRates(now), 'CNY')).toBe(7.235);
    await getExchangeRates(now);
    expect(server!.hits).toHaveLength(2);
  });

  it('a failure after a success keeps the fetched rates', async () => {
    await serve(200, { code: 0, data: { rates } });
    await getExchangeRates(now);
    await server!.close();
    await serve(500, {});
    clock += EXCHANGE_RATE_TTL_MS;
    expect(rateOf(await getExchangeRates(now), 'CNY')).toBe(7.1);
  });
});
