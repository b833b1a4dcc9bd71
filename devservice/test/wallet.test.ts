// Redeeming codes, the order history with its filters, and exchange rates.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useService } from "./support/service.ts";

const service = useService();

const redeem = (code: unknown, withToken = service.token) => service.api("/api/v1/user/redeem", { body: { code }, token: withToken });
const orders = async (query = "") => (await service.api(`/api/v1/user/transactions${query}`, { token: service.token })).body;

describe("redeeming codes", () => {
  test("a wallet code adds its face value once", async () => {
    const before = (await service.api("/api/v1/user/me", { token: service.token })).body.data.balance;
    const reply = await redeem(" zvusd10demo00001 ");
    assert.equal(reply.status, 200);
    assert.equal(reply.body.data.type, "BALANCE");
    assert.equal(reply.body.data.face_value_usd, 10);
    assert.equal(reply.body.data.new_balance, Math.round((before + 10) * 100) / 100);
    assert.equal((await service.api("/api/v1/user/me", { token: service.token })).body.data.balance, reply.body.data.new_balance);
    const [latest] = (await orders("?orderType=REDEEM_BALANCE")).data.transactions;
    assert.equal(latest.voucher_code, "ZVUSD10DEMO00001");
    assert.equal(latest.nominal_amount_usd, 10);

    const again = await redeem("ZVUSD10DEMO00001");
    assert.deepEqual([again.status, again.body], [400, { code: 400, message: "卡密无效或已被使用，请核对后再试。", data: null }]);
  });

  test("a plan code opens the plan for the caller", async () => {
    const fresh = (await service.api("/api/v1/auth/register", { body: { email: "redeemer@example.com", password: "redeem-pass" } })).body.data.token;
    const reply = await redeem("ZVWEEKDEMO000001", fresh);
    assert.equal(reply.status, 200);
    assert.equal(reply.body.data.type, "SUBSCRIPTION");
    assert.equal(reply.body.data.plan_name, "全能周度冲刺卡");
    const list = (await service.api("/api/v1/user/subscriptions", { token: fresh })).body.data;
    assert.deepEqual(list.map((record: any) => [record.plan_id, record.remaining_percent, record.weekly_quota_usd]), [["plan_week_pro", 100, 30]]);
    const history = (await service.api("/api/v1/user/transactions", { token: fresh })).body.data.transactions;
    assert.deepEqual(history.map((order: any) => order.order_type), ["VOUCHER_SUBSCRIBE"]);
  });

  const refused: [string, unknown, string][] = [
    ["an empty code", "   ", "请输入卡密兑换码"],
    ["no code", undefined, "请输入卡密兑换码"],
    ["an unknown code", "ZZZZZZZZZZZZZZZZ", "卡密无效或已被使用，请核对后再试。"],
    ["a renewal code", "ZVRENEWDEMO00003", "这是套餐续费码，请在套餐卡片上点击“续费”使用"],
  ];
  for (const [name, code, message] of refused) {
    test(`refuses ${name}`, async () => {
      const reply = await redeem(code);
      assert.deepEqual([reply.status, reply.body.message], [400, message]);
    });
  }
});

describe("order history", () => {
  test("lists the demo account's orders newest first with the fields the page maps", async () => {
    const body = await orders();
    assert.equal(body.code, 0);
    const list = body.data.transactions;
    assert.ok(list.length >= 9);
    assert.equal(body.data.total, list.length);
    const times = list.map((order: any) => Date.parse(order.created_at));
    assert.deepEqual(times, [...times].sort((a, b) => b - a));
    const types = new Set(list.map((order: any) => order.order_type));
    for (const type of ["RECHARGE_BALANCE", "REDEEM_BALANCE", "BALANCE_SUBSCRIBE", "DIRECT_SUBSCRIBE", "VOUCHER_SUBSCRIBE", "QUOTA_RESET"]) assert.ok(types.has(type), type);
    assert.ok(list.some((order: any) => order.status === "REFUNDED"));
    for (const order of list) {
      assert.match(order.id, /^ORD\d{14}\d{6}$/);
      assert.equal(typeof order.actual_paid_usd, "number");
      assert.equal(typeof order.nominal_amount_usd, "number");
      assert.equal(typeof order.title, "string");
    }
    assert.equal(typeof body.data.metrics.total_spent_usd, "number");
  });

  test("filters by type, keyword, dates and pages", async () => {
    const all = (await orders()).data.transactions;
    const recharges = (await orders("?orderType=RECHARGE_BALANCE")).data;
    assert.ok(recharges.transactions.length > 0);
    assert.ok(recharges.transactions.every((order: any) => order.order_type === "RECHARGE_BALANCE"));
    assert.equal((await orders("?orderType=ALL")).data.total, all.length);

    const byKeyword = (await orders(`?keyword=${encodeURIComponent("周度冲刺")}`)).data.transactions;
    assert.ok(byKeyword.length > 0 && byKeyword.every((order: any) => order.title.includes("周度冲刺")));
    assert.equal((await orders("?keyword=gift00017")).data.transactions[0].voucher_code, "ZVUSD50GIFT00017", "case-insensitive, codes too");

    const today = new Date().toISOString().slice(0, 10);
    const since = (await orders(`?startDate=${today}`)).data.transactions;
    assert.ok(since.every((order: any) => order.created_at.slice(0, 10) >= today));
    const until = (await orders("?endDate=2000-01-01")).data;
    assert.deepEqual([until.transactions, until.total], [[], 0]);

    const page2 = (await orders("?page=2&pageSize=3")).data;
    assert.deepEqual(page2.transactions.map((order: any) => order.id), all.slice(3, 6).map((order: any) => order.id));
    assert.equal(page2.total, all.length);
  });

  const refused: [string, string][] = [
    ["?orderType=NOPE", "未知的订单类型 orderType"],
    ["?startDate=yesterday", "日期格式应为 YYYY-MM-DD"],
    ["?page=0", "page 必须是正整数"],
    ["?pageSize=1000", "pageSize 必须是 1 到 100 的整数"],
  ];
  for (const [query, message] of refused) {
    test(`refuses ${query}`, async () => {
      const reply = await service.api(`/api/v1/user/transactions${query}`, { token: service.token });
      assert.deepEqual([reply.status, reply.body.message], [400, message]);
    });
  }
});

test("exchange rates list the enabled and disabled currencies", async () => {
  const reply = await service.api("/api/v1/exchange-rates");
  assert.equal(reply.status, 200);
  const rates = reply.body.data.rates;
  const cny = rates.find((rate: any) => rate.code === "CNY");
  assert.deepEqual(Object.keys(cny).sort(), ["code", "is_enabled", "name", "rate", "symbol"]);
  assert.ok(cny.rate > 6 && cny.is_enabled);
  assert.ok(rates.some((rate: any) => !rate.is_enabled));
});
