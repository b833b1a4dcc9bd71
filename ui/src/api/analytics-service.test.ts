// AnalyticsService against a loopback service: what it asks, and how every odd or failed
// reply degrades to defaults instead of an exception or NaN.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import { reply, startServer, type TestServer } from '@/test/loopback-server';
import { AnalyticsService, emptyKpi, emptyTrend, mapRequestLogRow, timezoneOffsetMinutes } from './analytics-service';

let server: TestServer | null = null;

async function serve(status: number, data: unknown, signedIn = true) {
  server = await startServer(reply(status, JSON.stringify({ code: status === 200 ? 0 : status, message: 'x', data })));
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
  if (signedIn) localStorage.setItem(StorageKeys.token, 'tok');
}

const point = (hour: number, requests: unknown = hour) => ({
  hour: `${String(hour).padStart(2, '0')}:00`,
  requests,
  tokens: 10,
  latencyMs: 5,
});
const fullTrend = Array.from({ length: 24 }, (_, hour) => point(hour));

beforeEach(() => vi.spyOn(console, 'warn').mockImplementation(() => undefined));
afterEach(async () => {
  await server?.close();
  server = null;
});

describe('getUserAnalytics', () => {
  it('asks for the range with the local offset and maps the figures and trend', async () => {
    await serve(200, { kpi: { totalRequests: 12, successRatePercent: 97.5, cacheHitRatePercent: 40 }, hourlyTrend: fullTrend });
    const result = await AnalyticsService.getUserAnalytics('7d');
    const url = new URL(server!.hits[0]!.url, 'http://x');
    expect(url.pathname).toBe('/api/v1/user/analytics');
    expect(url.searchParams.get('range')).toBe('7d');
    expect(url.searchParams.get('tz_offset')).toBe(String(timezoneOffsetMinutes()));
    expect(result.kpi).toMatchObject({ totalRequests: 12, successRatePercent: 97.5, cacheHitRatePercent: 40, averageLatencyMs: 0 });
    expect(result.hourlyTrend[5]).toEqual({ hour: '05:00', requests: 5, tokens: 10, latencyMs: 5 });
  });

  it.each([
    ['a trend of 23 points', 200, { kpi: { totalRequests: 3 }, hourlyTrend: fullTrend.slice(1) }, { totalRequests: 3 }, true],
    ['a trend that is no list', 200, { kpi: {}, hourlyTrend: 'soon' }, {}, true],
    ['no figures', 200, { hourlyTrend: fullTrend }, {}, true],
    ['no data', 200, null, {}, true],
    ['a failed request', 500, null, {}, true],
    [
      'numbers sent as texts',
      200,
      {
        kpi: {
          totalRequests: '1200',
          requestsDetail: { success: '1190', failed: 'ten' },
          successRatePercent: '99.2',
          cacheHitRatePercent: '',
        },
        hourlyTrend: fullTrend,
      },
      { totalRequests: 1200, requestsDetail: { success: 1190, failed: 0, cancelled: 0 }, successRatePercent: 99.2 },
      false,
    ],
  ])('%s degrades to defaults', async (_name, status, data, figures, emptyTrendExpected) => {
    await serve(status, data);
    const result = await AnalyticsService.getUserAnalytics();
    expect(result.kpi).toEqual({ ...emptyKpi(), ...figures });
    if (emptyTrendExpected) expect(result.hourlyTrend).toEqual(emptyTrend());
    for (const value of [result.kpi.totalRequests, result.kpi.successRatePercent, ...result.hourlyTrend.map((p) => p.requests)]) {
      expect(Number.isFinite(value)).toBe(true);
    }
  });

  it('fills trend points that lack fields', async () => {
    await serve(200, { kpi: {}, hourlyTrend: [{}, 'x', ...fullTrend.slice(2)] });
    const { hourlyTrend } = await AnalyticsService.getUserAnalytics();
    expect(hourlyTrend.slice(0, 3)).toEqual([
      { hour: '00:00', requests: 0, tokens: 0, latencyMs: 0 },
      { hour: '00:00', requests: 0, tokens: 0, latencyMs: 0 },
      point(2),
    ]);
  });

  it('asks nothing when signed out', async () => {
    await serve(200, {}, false);
    expect(await AnalyticsService.getUserAnalytics()).toEqual({ kpi: emptyKpi(), hourlyTrend: emptyTrend() });
    expect(await AnalyticsService.getUserRequests()).toEqual({ logs: [], total: 0 });
    expect(server!.hits).toEqual([]);
  });
});

describe('getUserRequests', () => {
  it('asks for the page, size and tier and maps the rows', async () => {
    await serve(200, { logs: [{ id: 'r1', timestamp: 1_700_000_000_000, planName: '周卡', statusCode: 429 }, 'junk'], total: '120' });
    const result = await AnalyticsService.getUserRequests();
    expect(server!.hits[0]!.url).toBe('/api/v1/user/requests?page=1&pageSize=50&planTier=all');
    expect(result.total).toBe(120);
    expect(result.logs).toHaveLength(1);
    expect(result.logs[0]).toMatchObject({ id: 'r1', timestamp: 1_700_000_000_000, hasTimestamp: true, planName: '周卡', statusCode: 429 });
  });

  it.each([
    ['no list', { total: 4 }, 0, 0],
    ['no total', { logs: [{}, {}] }, 2, 2],
  ])('a reply with %s gives %d rows, total %d', async (_name, data, rows, total) => {
    await serve(200, data);
    const result = await AnalyticsService.getUserRequests();
    expect(result.logs).toHaveLength(rows);
    expect(result.total).toBe(total);
  });

  it('a failed request gives no rows', async () => {
    await serve(503, null);
    expect(await AnalyticsService.getUserRequests({ page: 2 })).toEqual({ logs: [], total: 0 });
  });
});

describe('mapRequestLogRow', () => {
  const now = 1_800_000_000_000;
  it('fills every missing field, keeping the row usable', () => {
    const row = mapRequestLogRow({}, now);
    expect(row).toMatchObject({
      timestamp: now,
      hasTimestamp: false,
      time: '12:00:00',
      planName: '标准套餐',
      planTier: 'PRO_5H',
      model: 'gpt-6-astra',
      inputTokens: 0,
      outputTokens: 0,
      totalTokens: 0,
      cachedTokens: 0,
      statusCode: 200,
    });
    expect(row.id).toMatch(/^req_[0-9a-z]{6}$/);
    expect(row.cacheHitRate).toBeUndefined();
  });

  it.each([
    ['a positive timestamp', { timestamp: 5_000 }, 5_000, true],
    ['a timestamp as text', { timestamp: '6000' }, 6_000, true],
    ['a zero timestamp and a creation date', { timestamp: 0, createdAt: '2026-01-02T03:04:05Z' }, Date.UTC(2026, 0, 2, 3, 4, 5), true],
    ['an unreadable creation date', { createdAt: 'yesterday', time: '08:15:00' }, now, false],
  ])('%s', (_name, fields, timestamp, given) => {
    expect(mapRequestLogRow(fields, now)).toMatchObject({ timestamp, hasTimestamp: given });
  });

  it.each([
    [{ inputTokens: 2000, cachedTokens: 1500 }, 75],
    [{ inputTokens: 300, cachedTokens: 1000 }, 100],
    [{ inputTokens: 3, cachedTokens: 1 }, 33.3],
    [{ inputTokens: '2000', cachedTokens: '1500', cacheHitRate: 12.5 }, 12.5],
    [{ inputTokens: 0, cachedTokens: 10 }, undefined],
  ])('%j has cache hit rate %s', (fields, rate) => expect(mapRequestLogRow(fields, now).cacheHitRate).toBe(rate));
});
