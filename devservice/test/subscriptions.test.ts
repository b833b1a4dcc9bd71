// The demo account's subscriptions and what can be done with them: buying, key reset, quota
// refill and renewal, each with its money and order trail.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useService } from "./support/service.ts";

const service = useService();

const subscriptions = async (withToken = service.token) => (await service.api<any[]>("/api/v1/user/subscriptions", { token: withToken })).body.data;
const byPlan = async (planId: string) => (await subscriptions()).find((record) => record.plan_id === planId);
const balance = async (withToken = service.token) => (await service.api("/api/v1/user/me", { token: withToken })).body.data.balance as number;
const post = (path: string, body: unknown, withToken = service.token) => service.api(path, { body, token: withToken });

describe("listing", () => {
  test("the demo account holds a month, week, day, image and an expired plan", async () => {
    const list = await subscriptions();
    assert.deepEqual(list.map((record) => record.plan_id), ["plan_std_4h", "plan_week_pro", "plan_day_pass", "plan_image_month", "plan_deepseek_month"]);
    assert.deepEqual(list.map((record) => record.status), ["active", "active", "active", "active", "expired"]);
    for (const record of list) {
      assert.match(record.api_key, /^sk-zv-[A-Za-z0-9]{40}$/);
      assert.ok(record.allowed_model_ids.length > 0);
      assert.ok(!Number.isNaN(Date.parse(record.expires_at)));
    }
    assert.equal(new Set(list.map((record) => record.api_key)).size, list.length, "every plan has its own key");
  });

  test("a month plan carries the 5-hour, weekly and cycle quota fields, consistently", async () => {
    const month = await byPlan("plan_std_4h");
    assert.equal(month.window_quota_usd, 6);
    assert.equal(month.weekly_quota_usd, 60);
    assert.equal(month.cycle_quota_usd, 300);
    assert.ok(month.consumed_usd > 0, "the demo key has recent traffic");
    assert.equal(month.remaining_percent + month.quota_utilization_percent, 100);
    assert.ok(month.remaining_percent < 100 && month.remaining_percent > 0);
    assert.ok(month.weekly_consumed_usd > 0);
    assert.ok(month.cycle_consumed_usd >= month.weekly_consumed_usd - 1e-9);
    assert.ok(month.reset_countdown_seconds > 0 && month.reset_countdown_seconds <= 5 * 3600);
    assert.ok(Date.parse(month.window_resets_at) > Date.now());
    assert.ok(month.weekly_reset_countdown_seconds > 0 && month.weekly_reset_countdown_seconds <= 7 * 86400);
  });

  test("a day plan has only the 5-hour window; an image plan only credits", async () => {
    const day = await byPlan("plan_day_pass");
    assert.equal(day.window_quota_usd, 3);
    assert.equal(day.weekly_quota_usd, undefined);
    const image = await byPlan("plan_image_month");
    assert.equal(image.modality, "image");
    assert.equal(image.credits_quota, 2000);
    assert.equal(image.per_request_credits, 1);
    assert.ok(image.credits_used > 0 && image.credits_used < 2000);
    assert.equal(image.window_quota_usd, undefined);
  });

  test("an expired plan shows no countdowns", async () => {
    const expired = await byPlan("plan_deepseek_month");
    assert.ok(Date.parse(expired.expires_at) < Date.now());
    assert.equal(expired.window_resets_at, null);
    assert.equal(expired.reset_countdown_seconds, 0);
    assert.equal(expired.weekly_reset_countdown_seconds, 0);
    assert.ok(expired.cycle_consumed_usd > 0, "the last cycle's use stays visible");
  });
});

describe("buying with the wallet", () => {
  const purchases: [planId: string, price: number, held: number, title: string][] = [
    ["plan_day_pass", 2, 2, "订购 极速畅享日卡"],
    ["plan_week_pro", 7, 2, "订购 全能周度冲刺卡"],
  ];
  for (const [planId, price, held, title] of purchases) {
    test(`grants ${planId} itself, charges its $${price}, adds the plan and an order`, async () => {
      const before = await balance();
      const reply = await post("/api/v1/user/subscriptions", { plan_id: planId });
      assert.equal(reply.status, 200);
      assert.equal(reply.body.data.subscription.plan_id, planId);
      assert.equal(reply.body.data.new_balance, Math.round((before - price) * 100) / 100);
      assert.equal(await balance(), reply.body.data.new_balance);
      const fresh = (await subscriptions()).filter((record) => record.plan_id === planId);
      assert.equal(fresh.length, held);
      const newest = fresh.find((record) => record.subscription_id === reply.body.data.subscription.subscription_id);
      assert.equal(newest.remaining_percent, 100, "a new plan has no traffic");
      const orders = (await service.api("/api/v1/user/transactions?orderType=BALANCE_SUBSCRIBE", { token: service.token })).body.data.transactions;
      assert.equal(orders[0].title, title);
      assert.equal(orders[0].actual_paid_usd, price);
    });
  }

  test("refuses an unknown plan, a missing id, an add-on and a price above the balance", async () => {
    const cases: [unknown, number, string][] = [
      [{ plan_id: "plan_nope" }, 404, "该套餐不存在或已下架"],
      [{ plan_id: "plan_boost_addon" }, 409, "加油包需叠加在已有套餐上使用，不能单独开通"],
      [{}, 400, "缺少套餐编号 plan_id"],
      [{ plan_id: "plan_enterprise_unlimited" }, 402, "钱包余额不足，请先充值"],
    ];
    const before = await balance();
    for (const [body, status, message] of cases) {
      const reply = await post("/api/v1/user/subscriptions", body);
      assert.deepEqual([reply.status, reply.body], [status, { code: status, message, data: null }]);
    }
    assert.equal(await balance(), before);
  });
});

describe("key reset", () => {
  test("gives the plan a new key that the list then shows", async () => {
    const month = await byPlan("plan_std_4h");
    const reply = await post("/api/v1/user/subscriptions/reset-key", { subscription_id: month.subscription_id });
    assert.equal(reply.status, 200);
    assert.match(reply.body.data.new_api_key, /^sk-zv-/);
    assert.notEqual(reply.body.data.new_api_key, month.api_key);
    assert.equal((await byPlan("plan_std_4h")).api_key, reply.body.data.new_api_key);
  });

  test("only for the caller's own plans", async () => {
    const month = await byPlan("plan_std_4h");
    const stranger = (await post("/api/v1/auth/register", { email: "stranger@example.com", password: "stranger-pass" })).body.data.token;
    const reply = await post("/api/v1/user/subscriptions/reset-key", { subscription_id: month.subscription_id }, stranger);
    assert.deepEqual([reply.status, reply.body.message], [404, "套餐不存在或不属于当前账户"]);
    assert.equal((await byPlan("plan_std_4h")).api_key, month.api_key);
  });
});

describe("quota refill", () => {
  test("refilling the 5-hour window charges the missing share and brings it back to 100 %", async () => {
    const month = await byPlan("plan_std_4h");
    const before = await balance();
    const price = Math.round(2 * (100 - month.remaining_percent)) / 100; // $2 for a whole window
    const reply = await post("/api/v1/user/subscriptions/reset-quota", { subscription_id: month.subscription_id, quota_type: "5h", custom_cost: price });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    assert.ok(reply.body.data.charged_usd <= price);
    assert.ok(price - reply.body.data.charged_usd <= 0.05);
    assert.equal(reply.body.data.balance, Math.round((before - reply.body.data.charged_usd) * 100) / 100);
    assert.equal(reply.body.data.new_balance, reply.body.data.balance);
    assert.equal(reply.body.data.message, "5小时滑动配额已满血重置");
    const after = await byPlan("plan_std_4h");
    assert.equal(after.remaining_percent, 100);
    assert.equal(after.consumed_usd, 0);
    const orders = (await service.api("/api/v1/user/transactions?orderType=QUOTA_RESET", { token: service.token })).body.data.transactions;
    assert.equal(orders[0].actual_paid_usd, reply.body.data.charged_usd);
  });

  test("the weekly window of a month plan can be refilled too", async () => {
    const month = await byPlan("plan_std_4h");
    const reply = await post("/api/v1/user/subscriptions/reset-quota", { subscription_id: month.subscription_id, quota_type: "week" });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    assert.equal((await byPlan("plan_std_4h")).weekly_consumed_usd, 0);
  });

  test("refuses what a plan does not offer, bad input and stale prices", async () => {
    const list = await subscriptions();
    const id = (planId: string) => list.find((record) => record.plan_id === planId).subscription_id;
    const cases: [string, unknown, number, string][] = [
      ["weekly window of a week plan", { subscription_id: id("plan_week_pro"), quota_type: "week" }, 400, "该套餐不支持此类额度重置"],
      ["monthly window of a day plan", { subscription_id: id("plan_day_pass"), quota_type: "month" }, 400, "该套餐不支持此类额度重置"],
      ["an image plan", { subscription_id: id("plan_image_month"), quota_type: "5h" }, 400, "生图套餐按积分计费，无需重置额度"],
      ["an expired plan", { subscription_id: id("plan_deepseek_month"), quota_type: "5h" }, 400, "套餐已过期，请先续费后再重置额度"],
      ["an unknown quota type", { subscription_id: id("plan_std_4h"), quota_type: "day" }, 400, "quota_type 只能是 5h、week 或 month"],
      ["a negative cost", { subscription_id: id("plan_std_4h"), quota_type: "5h", custom_cost: -1 }, 400, "custom_cost 必须是不小于 0 的金额"],
      ["a price far below the live one", { subscription_id: id("plan_std_4h"), quota_type: "month", custom_cost: 0 }, 409, "额度已发生变化，请刷新后重新确认扣费金额"],
      ["no plan id", { quota_type: "5h" }, 400, "缺少套餐编号 subscription_id"],
    ];
    const before = await balance();
    for (const [name, body, status, message] of cases) {
      const reply = await post("/api/v1/user/subscriptions/reset-quota", body);
      assert.deepEqual([reply.status, reply.body.message], [status, message], name);
    }
    assert.equal(await balance(), before, "nothing was charged");
  });

  test("refuses when the wallet is too low", async () => {
    const poor = (await post("/api/v1/auth/register", { email: "poor@example.com", password: "poor-pass" })).body.data.token;
    await post("/api/v1/user/redeem", { code: "ZVMONTHDEMO00003" }, poor);
    const plan = (await subscriptions(poor))[0];
    // A fresh plan is full: the refill costs the flat $0.50, which an empty wallet cannot pay.
    const reply = await post("/api/v1/user/subscriptions/reset-quota", { subscription_id: plan.subscription_id, quota_type: "5h" }, poor);
    assert.deepEqual([reply.status, reply.body.message], [402, "钱包余额不足，请先充值"]);
  });
});

describe("renewal", () => {
  test("a renewal code extends a running plan by its period, once", async () => {
    const week = await byPlan("plan_week_pro");
    const reply = await post("/api/v1/user/subscriptions/renew", { subscription_id: week.subscription_id, code: "  zvrenewdemo00001 " });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    assert.equal(reply.body.data.added_days, 7);
    assert.equal(Date.parse(reply.body.data.new_expires_at) - Date.parse(week.expires_at), 7 * 86_400_000);
    assert.equal((await byPlan("plan_week_pro")).expires_at, reply.body.data.new_expires_at);
    assert.equal((await byPlan("plan_week_pro")).api_key, week.api_key, "the key stays");

    const again = await post("/api/v1/user/subscriptions/renew", { subscription_id: week.subscription_id, code: "ZVRENEWDEMO00001" });
    assert.deepEqual([again.status, again.body.message], [400, "兑换码无效或已被核销"]);
  });

  test("an expired plan restarts from now", async () => {
    const expired = await byPlan("plan_deepseek_month");
    const before = Date.now();
    const reply = await post("/api/v1/user/subscriptions/renew", { subscription_id: expired.subscription_id, code: "ZVRENEW-DEMO-00002" });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    assert.equal(reply.body.data.added_days, 30);
    const expires = Date.parse(reply.body.data.new_expires_at);
    assert.ok(expires >= before + 30 * 86_400_000 && expires <= Date.now() + 30 * 86_400_000);
    assert.equal((await byPlan("plan_deepseek_month")).status, "active");
  });

  test("refuses codes that are not renewal codes, and an empty code", async () => {
    const day = await byPlan("plan_day_pass");
    for (const [code, message] of [["ZVUSD10DEMO00005", "兑换码无效或已被核销"], ["NOSUCHCODE", "兑换码无效或已被核销"], ["  ", "请输入续费兑换码"]]) {
      const reply = await post("/api/v1/user/subscriptions/renew", { subscription_id: day.subscription_id, code });
      assert.deepEqual([reply.status, reply.body.message], [400, message], code);
    }
  });
});
