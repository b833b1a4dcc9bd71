// The order history as the wallet screen reads it (balance after each order, refill and
// renewal order types), the period-bound and spent codes, and the model gateway's key check.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { start, type RunningService } from "./support/service.ts";

let service: RunningService;
let token: string;
before(async () => {
  service = await start();
  token = await service.login();
});
after(async () => {
  await service.stop();
});

const subscriptions = async () => (await service.api("/api/v1/user/subscriptions", { token })).body.data as any[];
const orders = async () => (await service.api("/api/v1/user/transactions", { token })).body.data.transactions as any[];
const balance = async () => (await service.api("/api/v1/user/me", { token })).body.data.balance as number;
const models = (key: string | undefined) =>
  fetch(`${service.origin}/v1/models`, { headers: key === undefined ? {} : { Authorization: `Bearer ${key}` } });

describe("balance after each order", () => {
  test("the seeded history ends at the wallet balance and every order carries its balance", async () => {
    const list = await orders();
    assert.ok(list.length >= 9);
    for (const order of list) assert.equal(typeof order.balance_after_usd, "number", order.id);
    assert.equal(list[0].balance_after_usd, await balance());
  });

  test("a refill is a QUOTA_RESET order that keeps the balance it left", async () => {
    const month = (await subscriptions()).find((record) => record.plan_id === "plan_std_4h");
    const reply = await service.api("/api/v1/user/subscriptions/reset-quota", { token, body: { subscription_id: month.subscription_id, quota_type: "5h" } });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    const [latest] = await orders();
    assert.deepEqual([latest.order_type, latest.balance_after_usd], ["QUOTA_RESET", reply.body.data.balance]);
  });

  test("a renewal is a PLAN_RENEW order and costs the wallet nothing", async () => {
    const before = await balance();
    const week = (await subscriptions()).find((record) => record.plan_id === "plan_week_pro");
    const reply = await service.api("/api/v1/user/subscriptions/renew", { token, body: { subscription_id: week.subscription_id, code: "ZVRENEWWEEK00001" } });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    assert.equal(reply.body.data.added_days, 7);
    const [latest] = await orders();
    assert.deepEqual([latest.order_type, latest.balance_after_usd, latest.voucher_code], ["PLAN_RENEW", before, "ZVRENEWWEEK00001"]);
  });
});

describe("codes", () => {
  test("a renewal code bound to a period refuses a plan of another period and stays unused", async () => {
    const day = (await subscriptions()).find((record) => record.plan_id === "plan_day_pass");
    const refused = await service.api("/api/v1/user/subscriptions/renew", { token, body: { subscription_id: day.subscription_id, code: "ZVRENEWMONTH0001" } });
    assert.deepEqual([refused.status, refused.body.message], [400, "该续费码仅适用于月卡套餐"]);
    const month = (await subscriptions()).find((record) => record.plan_id === "plan_std_4h");
    const accepted = await service.api("/api/v1/user/subscriptions/renew", { token, body: { subscription_id: month.subscription_id, code: "ZVRENEWMONTH0001" } });
    assert.equal(accepted.body.data.added_days, 30);
  });

  for (const code of ["ZVUSD50GIFT00017", "ZVDAYPASSGIFT021"]) {
    test(`the demo history's code ${code} is already spent`, async () => {
      const reply = await service.api("/api/v1/user/redeem", { token, body: { code } });
      assert.deepEqual([reply.status, reply.body.message], [400, "卡密无效或已被使用，请核对后再试。"]);
    });
  }
});

describe("model gateway", () => {
  test("a plan's key lists the plan's models in OpenAI's format", async () => {
    const month = (await subscriptions()).find((record) => record.plan_id === "plan_std_4h");
    const response = await models(month.api_key);
    assert.equal(response.status, 200);
    const body = (await response.json()) as { object: string; data: { id: string }[] };
    assert.equal(body.object, "list");
    assert.deepEqual(body.data.map((model) => model.id), month.allowed_model_ids);
  });

  test("a reset key is refused at once, the new one works", async () => {
    const week = (await subscriptions()).find((record) => record.plan_id === "plan_week_pro");
    const reset = await service.api("/api/v1/user/subscriptions/reset-key", { token, body: { subscription_id: week.subscription_id } });
    assert.equal((await models(week.api_key)).status, 401);
    assert.equal((await models(reset.body.data.new_api_key)).status, 200);
  });

  test("no key, a malformed header or an expired plan's key are refused", async () => {
    assert.equal((await models(undefined)).status, 401);
    assert.equal((await models("")).status, 401);
    const expired = (await subscriptions()).find((record) => record.plan_id === "plan_deepseek_month");
    const response = await models(expired.api_key);
    assert.equal(response.status, 403);
    assert.equal(((await response.json()) as { error: { code: string } }).error.code, "subscription_expired");
  });
});
