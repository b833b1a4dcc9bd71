// What every endpoint shares: the envelope, bearer tokens and the 401 rules, CORS for the page's
// origins, and envelope errors for unknown paths and unreadable bodies.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useService } from "./support/service.ts";

const service = useService();

// [method, path, body] of every endpoint that needs a signed-in account.
const PROTECTED: [string, string, unknown][] = [
  ["GET", "/api/v1/user/me", undefined],
  ["GET", "/api/v1/user/subscriptions", undefined],
  ["POST", "/api/v1/user/subscriptions", { plan_id: "plan_day_pass" }],
  ["POST", "/api/v1/user/subscriptions/reset-key", { subscription_id: "x" }],
  ["POST", "/api/v1/user/subscriptions/reset-quota", { subscription_id: "x", quota_type: "5h", custom_cost: 1 }],
  ["POST", "/api/v1/user/subscriptions/renew", { subscription_id: "x", code: "ZVRENEWDEMO00001" }],
  ["POST", "/api/v1/user/redeem", { code: "ZVUSD10DEMO00001" }],
  ["GET", "/api/v1/user/transactions", undefined],
  ["GET", "/api/v1/user/analytics?range=today&tz_offset=0", undefined],
  ["GET", "/api/v1/user/requests?page=1&pageSize=50&planTier=all", undefined],
  ["GET", "/api/v1/client/notifications", undefined],
  ["POST", "/api/v1/client/notifications", { all: true }],
];

// Public endpoints answer everyone and ignore a token they do not know.
const PUBLIC: [string, string, unknown][] = [
  ["GET", "/api/v1/plans", undefined],
  ["GET", "/api/v1/exchange-rates", undefined],
  ["POST", "/api/v1/client/heartbeat", undefined],
  ["GET", `/api/v1/portal/config?_t=${Date.now()}`, undefined],
  ["GET", "/api/client/app-version?current_version=v1.0.26&platform=macos", undefined],
];

describe("401 rules", () => {
  for (const [method, path, body] of PROTECTED) {
    test(`${method} ${path} needs a valid token`, async () => {
      for (const credentials of [{}, { token: "not-a-token" }, { headers: { Authorization: `Basic ${service.token}` } }]) {
        const reply = await service.api(path, { method, body, ...credentials });
        assert.equal(reply.status, 401, JSON.stringify(credentials));
        assert.deepEqual(reply.body, { code: 401, message: "登录会话已过期，请重新登录", data: null });
      }
    });
  }

  for (const [method, path, body] of PUBLIC) {
    test(`${method} ${path} answers without a token and with a bad one`, async () => {
      for (const credentials of [{}, { token: "not-a-token" }, { token: service.token }]) {
        const reply = await service.api(path, { method, body, ...credentials });
        assert.equal(reply.status, 200);
        assert.equal(reply.body.code, 0);
        assert.equal(typeof reply.body.message, "string");
        assert.ok("data" in reply.body);
      }
    });
  }

  test("the scheme name is case-insensitive", async () => {
    const reply = await service.api("/api/v1/user/me", { headers: { Authorization: `bearer ${service.token}` } });
    assert.equal(reply.status, 200);
  });
});

describe("CORS", () => {
  const preflight = (origin: string) =>
    fetch(`${service.origin}/api/v1/user/me`, {
      method: "OPTIONS",
      headers: { Origin: origin, "Access-Control-Request-Method": "GET", "Access-Control-Request-Headers": "authorization,content-type,x-client-version" },
    });

  for (const origin of ["http://127.0.0.1:4173", "http://localhost:5173", "zarvo://app", "zarvo-ai://localhost"]) {
    test(`allows ${origin} with the Authorization header`, async () => {
      const response = await preflight(origin);
      assert.equal(response.status, 204);
      assert.equal(response.headers.get("access-control-allow-origin"), origin);
      assert.match(response.headers.get("access-control-allow-headers") ?? "", /Authorization/);
      assert.match(response.headers.get("access-control-allow-headers") ?? "", /X-Client-Version/);
    });
  }

  for (const origin of ["https://evil.example", "http://192.168.1.20:8080", "http://127.0.0.1.evil.example", "null", "file://"]) {
    test(`refuses ${origin}`, async () => {
      const response = await preflight(origin);
      assert.equal(response.headers.get("access-control-allow-origin"), null);
    });
  }

  test("an actual request from the page's origin carries the header", async () => {
    const reply = await service.api("/api/v1/user/me", { token: service.token, headers: { Origin: "http://127.0.0.1:4173" } });
    assert.equal(reply.headers.get("access-control-allow-origin"), "http://127.0.0.1:4173");
    assert.equal(reply.body.code, 0);
  });
});

describe("errors", () => {
  test("an unknown path answers the envelope with 404", async () => {
    const reply = await service.api("/api/v1/nothing-here", { token: service.token });
    assert.equal(reply.status, 404);
    assert.deepEqual(reply.body, { code: 404, message: "接口不存在", data: null });
  });

  test("a body that is not JSON is refused", async () => {
    const reply = await service.api("/api/v1/auth/login", { body: "{not json" });
    assert.equal(reply.status, 400);
    assert.deepEqual(reply.body, { code: 400, message: "请求体不是有效的 JSON", data: null });
  });

  test("a JSON content type with an empty body is an empty object", async () => {
    const reply = await service.api("/api/v1/client/heartbeat", { method: "POST", token: service.token, headers: { "X-Client-Version": "DesktopClient-v1.0" } });
    assert.deepEqual(reply.body, { code: 0, message: "pong", data: null });
    const login = await service.api("/api/v1/auth/login", { method: "POST" });
    assert.equal(login.body.message, "请输入您的电子邮箱地址");
  });

  test("an oversized body is refused", async () => {
    const reply = await service.api("/api/v1/auth/login", { body: { email: "a@b.c", password: "x".repeat(100_000) } });
    assert.equal(reply.status, 413);
    assert.deepEqual(reply.body, { code: 413, message: "请求体过大", data: null });
  });
});
