// The service as a process: start-up line, clean stop, state surviving a restart, an unreadable
// state file left alone, settings from flags and environment, and token lifetime.
import assert from "node:assert/strict";
import fs from "node:fs";
import { describe, test } from "node:test";
import { DEMO, launch, start, temporaryDataFile } from "./support/service.ts";

describe("restart", () => {
  test("accounts, tokens, money, codes and plans survive a restart", async () => {
    const dataFile = temporaryDataFile();
    const first = await start({ dataFile });
    const token = (await first.api("/api/v1/auth/register", { body: { email: "keeper@example.com", password: "keeper-pass" } })).body.data.token;
    await first.api("/api/v1/user/redeem", { body: { code: "ZVUSD50DEMO00001" }, token });
    await first.api("/api/v1/user/redeem", { body: { code: "ZVDAYPASSDEMO001" }, token });
    const demoToken = await first.login();
    const month = (await first.api("/api/v1/user/subscriptions", { token: demoToken })).body.data[0];
    const newKey = (await first.api("/api/v1/user/subscriptions/reset-key", { body: { subscription_id: month.subscription_id }, token: demoToken })).body.data.new_api_key;
    assert.equal(await first.stop(), 0, "SIGTERM ends it with status 0");

    const second = await start({ dataFile });
    try {
      const me = await second.api("/api/v1/user/me", { token });
      assert.deepEqual([me.status, me.body.data.balance], [200, 50], "the old token still works");
      assert.equal((await second.api("/api/v1/auth/login", { body: { email: "keeper@example.com", password: "keeper-pass" } })).status, 200);
      const plans = (await second.api("/api/v1/user/subscriptions", { token })).body.data;
      assert.deepEqual(plans.map((plan: any) => plan.plan_id), ["plan_day_pass"]);
      const again = await second.api("/api/v1/user/redeem", { body: { code: "ZVUSD50DEMO00001" }, token });
      assert.equal(again.status, 400, "a used code stays used");
      assert.equal((await second.api("/api/v1/user/subscriptions", { token: demoToken })).body.data[0].api_key, newKey);
      assert.equal((await second.api("/api/v1/user/transactions", { token })).body.data.total, 2);
    } finally {
      await second.stop();
    }
  });

  test("an unreadable state file is reported and left untouched; --reset replaces it", async () => {
    const dataFile = temporaryDataFile();
    fs.writeFileSync(dataFile, "{ this is not the service's state");
    const refused = await launch({ dataFile });
    assert.equal(refused.ok, false);
    if (!refused.ok) {
      assert.equal(refused.status, 1);
      assert.match(refused.stderr, /--reset/);
    }
    assert.equal(fs.readFileSync(dataFile, "utf8"), "{ this is not the service's state");

    const service = await start({ dataFile, args: ["--reset"] });
    try {
      assert.equal((await service.api("/api/v1/auth/login", { body: DEMO })).status, 200);
      assert.equal(JSON.parse(fs.readFileSync(dataFile, "utf8")).schema, 1);
    } finally {
      await service.stop();
    }
  });
});

describe("settings", () => {
  test("the demo account takes its address and password from the environment when seeded", async () => {
    const service = await start({ env: { DEVSERVICE_DEMO_EMAIL: "Owner@Example.org", DEVSERVICE_DEMO_PASSWORD: "another-secret" } });
    try {
      assert.equal((await service.api("/api/v1/auth/login", { body: { email: "owner@example.org", password: "another-secret" } })).status, 200);
      assert.equal((await service.api("/api/v1/auth/login", { body: DEMO })).status, 401);
    } finally {
      await service.stop();
    }
  });

  test("a token expires after the session lifetime", async () => {
    const service = await start({ args: ["--session-ttl", "1"] });
    try {
      const token = await service.login();
      assert.equal((await service.api("/api/v1/user/me", { token })).status, 200);
      await new Promise((resolve) => setTimeout(resolve, 1_200));
      const reply = await service.api("/api/v1/user/me", { token });
      assert.deepEqual([reply.status, reply.body.message], [401, "登录会话已过期，请重新登录"]);
    } finally {
      await service.stop();
    }
  });

  test("--allow-origin adds a browser origin", async () => {
    const service = await start({ args: ["--allow-origin", "https://console.example"] });
    try {
      const allowed = await service.api("/api/v1/plans", { headers: { Origin: "https://console.example" } });
      assert.equal(allowed.headers.get("access-control-allow-origin"), "https://console.example");
      const other = await service.api("/api/v1/plans", { headers: { Origin: "https://other.example" } });
      assert.equal(other.headers.get("access-control-allow-origin"), null);
    } finally {
      await service.stop();
    }
  });

  const badFlags: [string, string[]][] = [
    ["a port out of range", ["--port", "70000"]],
    ["an unknown flag", ["--verbose"]],
    ["a malformed version", ["--latest-version", "latest"]],
    ["a zero session lifetime", ["--session-ttl", "0"]],
    ["an unknown installer variant", ["--installer-variant", "corrupt"]],
    ["an installer too small for its signature", ["--installer-size", "100"]],
  ];
  for (const [name, args] of badFlags) {
    test(`refuses ${name} with status 2`, async () => {
      const result = await launch({ args });
      assert.equal(result.ok, false);
      if (!result.ok) {
        assert.equal(result.status, 2);
        assert.match(result.stderr, /usage:/);
      }
    });
  }
});
