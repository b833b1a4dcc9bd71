// Buying a store plan against a real loopback service: prices and the pre-check, the grant
// with the wallet balance (sent plan id, the balance the service reports, a refused grant
// changing nothing), and payment with a code (a wallet top-up keeps the user at checkout, a
// plan code buys).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { builtInStorePlans, type StorePlan } from '@/features/store/utils/store-plan-catalogue';
import { StorageKeys } from '@/lib/storage';
import { routed, startServer, type TestServer } from '@/test/loopback-server';
import { GUEST_PROFILE, type PlanRecord } from '@/types/account';
import { createAppStore } from '../app-store';
import { chargedPrice, checkoutPrice, grantPlanId, precheckPurchase } from './plan-purchase';

const plan = (id: string, price: string): StorePlan => ({ ...builtInStorePlans()[0]!, id, price });

describe('prices and pre-check', () => {
  it.each([
    ['$19.90', 19.9, 19.9],
    ['$2.00', 2, 2],
    ['$0.00', 0, 0],
    ['USD 1,250.50', 1250.5, 1250.5],
    ['on request', 19.9, 20],
    ['$1.2.3', 19.9, 20],
  ])('price %j charges %d and shows %d at checkout', (price, charged, shown) => {
    expect(chargedPrice(plan('p', price))).toBe(charged);
    expect(checkoutPrice(plan('p', price))).toBe(shown);
  });

  it.each([
    ['sub_plan_claude37_daily', 'day', false, 'plan_day_pass'],
    ['sub_plan_gpt4o_weekly', 'week', false, 'plan_std_4h'],
    ['store_plan_boost', 'addon', false, 'plan_std_4h'],
    ['plan_week_pro', 'week', true, 'plan_week_pro'],
    ['plan_deepseek_month', 'month', true, 'plan_deepseek_month'],
    ['plan_day_pass', 'day', true, 'plan_day_pass'],
    ['special_daily_offer', 'month', true, 'special_daily_offer'],
  ] as const)('store plan %s (%s, from the catalogue: %s) is granted as %s', (id, periodType, fromCatalogue, granted) =>
    expect(grantPlanId({ id, periodType, fromCatalogue })).toBe(granted),
  );

  const plans = [plan('week', '$7.00'), plan('odd', 'ask us')];
  it.each([
    ['an unknown plan fails without a message', 'none', 'balance', 100, { ok: false }],
    [
      'a low balance fails with the amounts',
      'week',
      'balance',
      6.5,
      { ok: false, message: 'Insufficient balance (current: $6.50, required: $7.00). Please recharge first.' },
    ],
    ['a code ignores the balance', 'week', 'redeem', 1, { ok: true, price: 7, nextBalance: 1 }],
    ['the next balance is rounded to the cent', 'week', 'balance', 10.1, { ok: true, price: 7, nextBalance: 3.1 }],
    ['an unreadable price charges 19.9', 'odd', 'balance', 20, { ok: true, price: 19.9, nextBalance: 0.1 }],
  ] as const)('%s', (_name, id, method, balance, expected) => {
    expect(precheckPurchase(plans, id, method, balance)).toMatchObject(expected);
  });
});

describe('purchasePlan against the service', () => {
  type Route = [status: number, body: unknown];
  let server: TestServer | null = null;
  const bodies: unknown[] = [];
  let alerts: string[] = [];

  async function serve(routes: Record<string, Route>) {
    server = await startServer(routed(routes, bodies));
    localStorage.setItem(StorageKeys.customApiBase, server.origin);
    localStorage.setItem(StorageKeys.token, 'tok');
  }

  const existingPlan = { id: 'sub_1', name: 'existing' } as unknown as PlanRecord;

  function signedInStore(balance: number) {
    const store = createAppStore();
    const spies = { loadUserSubscriptions: vi.fn(async () => undefined), fetchTransactions: vi.fn(async () => undefined) };
    store.setState({ ...spies, user: { ...GUEST_PROFILE, isLoggedIn: true, balance }, plans: [existingPlan] });
    return { store, spies };
  }

  beforeEach(() => {
    bodies.length = 0;
    alerts = [];
    vi.spyOn(window, 'alert').mockImplementation((message) => void alerts.push(String(message)));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(async () => {
    await server?.close();
    server = null;
  });

  const catalogueWeek = { ...builtInStorePlans()[1]!, id: 'plan_week_pro', fromCatalogue: true };
  it.each([
    ['a built-in day plan', 'sub_plan_claude37_daily', 'plan_day_pass', { new_balance: 8 }, 8],
    ['a built-in week plan', 'sub_plan_gpt4o_weekly', 'plan_std_4h', { new_balance: 4.25 }, 4.25],
    ['the catalogue week plan', 'plan_week_pro', 'plan_week_pro', { new_balance: 3 }, 3],
    ['a reply without a balance', 'plan_week_pro', 'plan_week_pro', { subscription: {} }, 10],
    ['a reply with a text balance', 'plan_week_pro', 'plan_week_pro', { new_balance: '3' }, 10],
    ['an empty reply', 'plan_week_pro', 'plan_week_pro', null, 10],
  ])('pays %s with the balance: grants its id, reloads, and shows the balance the service reports', async (_name, id, granted, data, shown) => {
    await serve({ 'POST /api/v1/user/subscriptions': [200, { code: 0, data }] });
    const { store, spies } = signedInStore(10);
    store.setState({ storePlans: [...store.getState().storePlans, catalogueWeek] });
    await expect(store.getState().purchasePlan(id)).resolves.toBe(true);
    expect(bodies).toEqual([{ plan_id: granted }]);
    expect(spies.loadUserSubscriptions).toHaveBeenCalledTimes(1);
    expect(spies.fetchTransactions).toHaveBeenCalledTimes(1);
    expect(store.getState().user.balance).toBe(shown);
    expect(alerts).toEqual([]);
  });

  it.each([
    ['the service message', [402, { code: 402, message: '钱包余额不足，请先充值', data: null }], '钱包余额不足，请先充值'],
    ['the request failure without one', [500, {}], '请求失败 (错误码: 500)'],
  ] as const)('a refused grant alerts %s and changes nothing', async (_name, route, alert) => {
    await serve({ 'POST /api/v1/user/subscriptions': route as Route });
    const { store, spies } = signedInStore(10);
    await expect(store.getState().purchasePlan('sub_plan_claude37_daily')).resolves.toBe(false);
    expect(alerts).toHaveLength(1);
    expect(alerts[0]).toContain(alert);
    expect(store.getState().user.balance).toBe(10);
    expect(store.getState().plans).toEqual([existingPlan]);
    expect(spies.loadUserSubscriptions).not.toHaveBeenCalled();
  });

  it('refuses a balance below the price without asking the service', async () => {
    await serve({});
    const { store } = signedInStore(1);
    await expect(store.getState().purchasePlan('sub_plan_gpt4o_weekly')).resolves.toBe(false);
    expect(alerts).toEqual(['Insufficient balance (current: $1.00, required: $7.00). Please recharge first.']);
    expect(server!.hits).toEqual([]);
  });

  it.each([
    ['with the new balance', { type: 'BALANCE', face_value_usd: 10, new_balance: 21.5 }, 21.5, '🎉 已充入 $10.00！当前余额: $21.50'],
    ['without it, old balance plus face value', { type: 'BALANCE', face_value_usd: 10 }, 11, '🎉 已充入 $10.00！当前余额: $11.00'],
  ])('a wallet top-up code %s raises the balance and keeps the user at checkout', async (_name, data, balance, alert) => {
    await serve({ 'POST /api/v1/user/redeem': [200, { code: 0, data }] });
    const { store, spies } = signedInStore(1);
    await expect(store.getState().purchasePlan('sub_plan_gpt4o_weekly', 'redeem', '  zvusd10demo00001 ')).resolves.toBe(false);
    expect(bodies).toEqual([{ code: 'zvusd10demo00001' }]);
    expect(store.getState().user.balance).toBe(balance);
    expect(alerts[0]).toContain(alert);
    expect(spies.fetchTransactions).toHaveBeenCalled();
  });

  it.each([
    ['the service message', { type: 'SUBSCRIPTION', message: '已开通周卡' }, '已开通周卡'],
    ['the plan name sent', { type: 'SUBSCRIPTION', plan_name: '全能周度冲刺卡' }, '🎉 成功核销兑换码，已为您开通【全能周度冲刺卡】！'],
    ['the store plan name', { type: 'SUBSCRIPTION' }, '🎉 成功核销兑换码，已为您开通【GPT-6 Astra / Sol 全能周度冲刺卡】！'],
  ])('a plan code buys the plan and alerts %s', async (_name, data, alert) => {
    await serve({ 'POST /api/v1/user/redeem': [200, { code: 0, data }] });
    const { store, spies } = signedInStore(0);
    await expect(store.getState().purchasePlan('sub_plan_gpt4o_weekly', 'redeem', 'ZVWEEKDEMO000001')).resolves.toBe(true);
    expect(alerts).toEqual([alert]);
    expect(spies.loadUserSubscriptions).toHaveBeenCalledTimes(1);
    expect(store.getState().user.balance).toBe(0);
  });

  it.each([
    ['an empty code asks for one', '   ', null, '请输入卡密兑换码'],
    ['a refused code shows the service message', 'BAD', [404, { code: 404, message: '兑换码不存在' }], '兑换码不存在'],
    ['a refused code without message shows the request failure', 'BAD', [400, {}], '请求失败 (错误码: 400)'],
  ] as const)('%s', async (_name, code, route, alert) => {
    await serve(route ? { 'POST /api/v1/user/redeem': route as Route } : {});
    const { store } = signedInStore(5);
    await expect(store.getState().purchasePlan('sub_plan_gpt4o_weekly', 'redeem', code)).resolves.toBe(false);
    expect(alerts).toHaveLength(1);
    expect(alerts[0]).toContain(alert);
    if (!route) expect(server!.hits).toEqual([]);
    expect(store.getState().user.balance).toBe(5);
  });
});
