// Analytics and the request log of the demo account's (simulated) traffic, and of an account
// without any.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useService } from "./support/service.ts";

let emptyToken: string;
const service = useService({}, async (started) => {
  emptyToken = (await started.api("/api/v1/auth/register", { body: { email: "quiet@example.com", password: "quiet-pass" } })).body.data.token;
});

const analytics = (query: string, withToken = service.token) => service.api(`/api/v1/user/analytics${query}`, { token: withToken });
const requests = (query: string, withToken = service.token) => service.api(`/api/v1/user/requests${query}`, { token: withToken });

describe("analytics", () => {
  test("key figures add up, and longer ranges hold more", async () => {
    const totals: number[] = [];
    for (const range of ["today", "3d", "7d", "30d"]) {
      const reply = await analytics(`?range=${range}&tz_offset=480`);
      assert.equal(reply.status, 200);
      const kpi = reply.body.data.kpi;
      assert.equal(kpi.requestsDetail.success + kpi.requestsDetail.failed + kpi.requestsDetail.cancelled, kpi.totalRequests);
      assert.equal(kpi.tokensDetail.input + kpi.tokensDetail.output, kpi.totalTokens);
      assert.equal(kpi.cacheDetail.cache + kpi.cacheDetail.reasoning, kpi.cacheAndReasoning);
      assert.ok(kpi.successRatePercent > 80 && kpi.successRatePercent <= 100);
      assert.ok(kpi.cacheHitRatePercent > 0 && kpi.cacheHitRatePercent <= 100);
      assert.ok(kpi.averageLatencyMs > 0);
      totals.push(kpi.totalRequests);
    }
    assert.ok(totals[1]! > 0);
    assert.ok(totals[1]! <= totals[2]! && totals[2]! <= totals[3]!, totals.join(" "));
  });

  test("the trend has 24 hourly points ending with the caller's current local hour", async () => {
    for (const offset of [480, 0, -300, 330]) {
      const data = (await analytics(`?range=7d&tz_offset=${offset}`)).body.data;
      const trend = data.hourlyTrend;
      assert.equal(trend.length, 24);
      const localHour = new Date(Date.parse(data.to) + offset * 60_000).getUTCHours();
      assert.equal(trend[23].hour, `${String(localHour).padStart(2, "0")}:00`, `offset ${offset}`);
      for (let i = 0; i < 24; i += 1) assert.equal(Number(trend[i].hour.slice(0, 2)), (localHour + 1 + i) % 24);
      assert.ok(trend.some((point: any) => point.requests > 0));
      for (const point of trend) assert.deepEqual(Object.keys(point), ["hour", "requests", "tokens", "latencyMs"]);
    }
  });

  test("the same hours give the same figures on every call", async () => {
    const first = (await analytics("?range=3d&tz_offset=0")).body.data.hourlyTrend.slice(0, 20);
    const second = (await analytics("?range=3d&tz_offset=0")).body.data.hourlyTrend.slice(0, 20);
    assert.deepEqual(first, second);
  });

  test("an account without traffic gets zero figures and a flat trend", async () => {
    const data = (await analytics("?range=30d&tz_offset=0", emptyToken)).body.data;
    assert.equal(data.kpi.totalRequests, 0);
    assert.equal(data.kpi.successRatePercent, 100);
    assert.equal(data.hourlyTrend.length, 24);
    assert.ok(data.hourlyTrend.every((point: any) => point.requests === 0 && point.tokens === 0));
  });

  for (const [query, message] of [["?range=year", "range 只能是 today、3d、7d 或 30d"], ["?range=today&tz_offset=east", "tz_offset 必须是 -840 到 840 之间的整数（分钟）"], ["?tz_offset=900", "tz_offset 必须是 -840 到 840 之间的整数（分钟）"]]) {
    test(`refuses ${query}`, async () => {
      const reply = await analytics(query!);
      assert.deepEqual([reply.status, reply.body.message], [400, message]);
    });
  }
});

describe("request log", () => {
  test("the last 24 hours, newest first, with every field of a row", async () => {
    const data = (await requests("?page=1&pageSize=50&planTier=all")).body.data;
    assert.ok(data.logs.length > 0 && data.logs.length <= 50);
    assert.ok(data.total >= data.logs.length);
    const stamps = data.logs.map((row: any) => row.timestamp);
    assert.deepEqual(stamps, [...stamps].sort((a: number, b: number) => b - a));
    assert.ok(stamps.every((stamp: number) => stamp <= Date.now() && stamp > Date.now() - 24 * 3_600_000));
    const row = data.logs.find((candidate: any) => candidate.cachedTokens > 0);
    for (const key of ["id", "timestamp", "createdAt", "time", "planName", "planTier", "model", "inputTokens", "outputTokens", "totalTokens", "cachedTokens", "cacheHitRate", "statusCode"]) assert.ok(key in row, key);
    assert.equal(row.totalTokens, row.inputTokens + row.outputTokens);
    assert.match(row.time, /^\d{2}:\d{2}:\d{2}$/);
    assert.equal(new Set(data.logs.map((entry: any) => entry.id)).size, data.logs.length, "ids are unique");
  });

  test("pages and tiers", async () => {
    const all = (await requests("?page=1&pageSize=100")).body.data;
    const second = (await requests("?page=2&pageSize=10")).body.data;
    assert.deepEqual(second.logs.map((row: any) => row.id), all.logs.slice(10, 20).map((row: any) => row.id));
    for (const tier of ["PRO_5H", "WEEK_PRO", "DAY_PASS", "IMAGE_CREDITS"]) {
      const data = (await requests(`?pageSize=100&planTier=${tier}`)).body.data;
      assert.ok(data.logs.length > 0, tier);
      assert.ok(data.logs.every((row: any) => row.planTier === tier), tier);
    }
    assert.equal((await requests("?pageSize=100&planTier=NOPE")).body.data.total, 0);
  });

  test("an account without traffic has an empty log", async () => {
    assert.deepEqual((await requests("?page=1&pageSize=50&planTier=all", emptyToken)).body.data, { logs: [], total: 0, page: 1, pageSize: 50 });
  });

  test("refuses bad paging", async () => {
    assert.equal((await requests("?page=-1")).status, 400);
    assert.equal((await requests("?pageSize=101")).status, 400);
  });
});
