// The cockpit's and the wallet's store actions against a loopback service: loading plans with
// the default plan, key resets, code redeems, quota refills, and the countdown that reloads.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { StorageKeys } from '@/lib/storage';
import { startServer, type TestServer } from '@/test/loopback-server';
import { GUEST_PROFILE } from '@/types/account';
import { createAppStore } from './app-store';
import { selectDefaultPlan } from './slices/cockpit';

type Route = { status?: number; body: unknown };
let server: TestServer | undefined;
let routes: Record<string, Route | (() => Route)> = {};

function handler(request: IncomingMessage, response: ServerResponse) {
  const key = `${request.method} ${(request.url ?? '').split('?')[0]}`;
  const found = routes[key];
  const route = typeof found === 'function' ? found() : found ?? { status: 404, body: { code: 404, message: 'no route' } };
  request.resume();
  request.on('end', () => response.writeHead(route.status ?? 200, { 'Content-Type': 'application/json' }).end(JSON.stringify(route.body)));
}

const ok = (data: unknown): Route => ({ body: { code: 0, message: 'ok', data } });
const fail = (status: number, message?: string): Route => ({ status, body: { code: status, message } });

const SUBS = [
  { subscription_id: 's-month', plan_id: 'month', plan_name: '月卡', api_key: 'sk-month-000000000000', window_quota_usd: 8, consumed_usd: 2 },
  { subscription_id: 's-week', plan_id: 'week', plan_name: '周卡', api_key: 'sk-week-1111111111111', reset_countdown_seconds: 2, consumed_tokens: 5 },
];

async function signedInStore() {
  server = await startServer(handler);
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
  localStorage.setItem(StorageKeys.token, 'tok');
  const store = createAppStore();
  store.setState({ user: { ...GUEST_PROFILE, isLoggedIn: true, email: 'a@b.c', balance: 10 } });
  return store;
}

const alerts: string[] = [];
beforeEach(() => {
  alerts.length = 0;
  vi.spyOn(window, 'alert').mockImplementation((message) => void alerts.push(String(message)));
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  routes = { 'GET /api/v1/user/subscriptions': ok(SUBS), 'GET /api/v1/user/me': ok({ balance: 12.34 }), 'GET /api/v1/user/transactions': ok({ transactions: [] }) };
});
afterEach(async () => {
  await server?.close();
  server = undefined;
});

describe('loading plans', () => {
  it('a stored default that no plan has falls back to the first plan and is stored', async () => {
    localStorage.setItem(StorageKeys.defaultPlanId, 'gone');
    const store = await signedInStore();
    await store.getState().loadUserSubscriptions();
    const state = store.getState();
    expect(state.defaultPlanId).toBe('s-month');
    expect(localStorage.getItem(StorageKeys.defaultPlanId)).toBe('s-month');
    expect(state.plans.map((p) => p.active)).toEqual([true, false]);
    expect(state.gateway.virtualApiKey).toBe('sk-month-000000000000');
    expect(state.user).toMatchObject({ balance: 12.34, membershipLevel: 'VIP' });
    expect(selectDefaultPlan(state)?.id).toBe('s-month');
  });

  it.each([
    ['a failed request', fail(500, 'down')],
    ['a record instead of a list', ok({ subscriptions: SUBS })],
    ['a text instead of a list', ok('none')],
    ['no data at all', ok(null)],
  ])('%s keeps the plans and the membership shown and leaves the loading state', async (_name, reply) => {
    const store = await signedInStore();
    await store.getState().loadUserSubscriptions();
    routes['GET /api/v1/user/subscriptions'] = reply;
    await store.getState().loadUserSubscriptions();
    expect(store.getState().plans.map((plan) => plan.id)).toEqual(['s-month', 's-week']);
    expect(store.getState().user.membershipLevel).toBe('VIP');
    expect(store.getState().isLoadingPlans).toBe(false);
  });

  it('an empty list empties the plans and drops the membership to FREE; records only count', async () => {
    const store = await signedInStore();
    await store.getState().loadUserSubscriptions();
    routes['GET /api/v1/user/subscriptions'] = ok([]);
    await store.getState().loadUserSubscriptions();
    expect(store.getState().plans).toEqual([]);
    expect(store.getState().user.membershipLevel).toBe('FREE');
    routes['GET /api/v1/user/subscriptions'] = ok([null, 'x', 7, [SUBS[0]], SUBS[1]]);
    await store.getState().loadUserSubscriptions();
    expect(store.getState().plans.map((plan) => plan.id)).toEqual(['s-week']);
  });

  it('choosing another default survives the next load', async () => {
    const store = await signedInStore();
    await store.getState().loadUserSubscriptions();
    store.getState().setDefaultPlan('s-week');
    expect(store.getState().gateway.virtualApiKey).toBe('sk-week-1111111111111');
    await store.getState().loadUserSubscriptions();
    expect(store.getState().plans.find((p) => p.active)?.id).toBe('s-week');
  });
});

describe('key reset', () => {
  it('takes the new key on the plan and, for the default plan, the gateway', async () => {
    routes['POST /api/v1/user/subscriptions/reset-key'] = ok({ new_api_key: 'sk-new-key' });
    const store = await signedInStore();
    await store.getState().loadUserSubscriptions();
    await expect(store.getState().resetPlanApiKey('s-month')).resolves.toBe('sk-new-key');
    expect(store.getState().plans[0]?.apiKey).toBe('sk-new-key');
    expect(store.getState().gateway.virtualApiKey).toBe('sk-new-key');
  });

  it.each([
    [fail(500, 'boom'), '重置 API Key 失败: boom'],
    [fail(500), '重置 API Key 失败: 请求失败 (错误码: 500)'],
  ])('a failure alerts and keeps the old key everywhere', async (route, alert) => {
    routes['POST /api/v1/user/subscriptions/reset-key'] = route;
    const store = await signedInStore();
    await store.getState().loadUserSubscriptions();
    await expect(store.getState().resetPlanApiKey('s-month')).resolves.toBeNull();
    expect(alerts).toEqual([alert]);
    expect(store.getState().plans[0]?.apiKey).toBe('sk-month-000000000000');
    expect(store.getState().gateway.virtualApiKey).toBe('sk-month-000000000000');
  });
});

describe('redeeming codes', () => {
  it.each([
    { reply: { type: 'BALANCE', face_value_usd: 10.005 }, balance: 20.01, credited: 10.005, alert: '🎉 成功兑换 $10.01 美金额度！当前余额: $20.01。' },
    { reply: { type: 'BALANCE', face_value_usd: 10, new_balance: 55.5 }, balance: 55.5, credited: 10, alert: '🎉 成功兑换 $10.00 美金额度！当前余额: $55.50。' },
    { reply: { type: 'BALANCE', new_balance: 35.25 }, balance: 35.25, credited: 25.25, alert: '🎉 成功兑换 $0.00 美金额度！当前余额: $35.25。' },
    { reply: { type: 'BALANCE', face_value_usd: '9', new_balance: 12 }, balance: 12, credited: 2, alert: '🎉 成功兑换 $0.00 美金额度！当前余额: $12.00。' },
    { reply: { type: 'BALANCE' }, balance: 10, credited: 0, alert: '🎉 成功兑换 $0.00 美金额度！当前余额: $10.00。' },
    { reply: { type: 'BALANCE', face_value_usd: 5, message: '兑换成功' }, balance: 15, credited: 5, alert: '兑换成功' },
  ])('balance code $reply', async ({ reply, balance, credited, alert }) => {
    routes['POST /api/v1/user/redeem'] = ok(reply);
    const store = await signedInStore();
    await expect(store.getState().rechargeCode('  CODE  ')).resolves.toEqual({ creditedUsd: credited });
    expect(store.getState().user.balance).toBe(balance);
    expect(alerts).toEqual([alert]);
  });

  it('a plan code reloads the plans before it reports', async () => {
    routes['POST /api/v1/user/redeem'] = ok({ type: 'SUBSCRIPTION' });
    const store = await signedInStore();
    await expect(store.getState().rechargeCode('PLAN')).resolves.toEqual({ creditedUsd: 0 });
    expect(store.getState().plans).toHaveLength(2);
    expect(alerts).toEqual(['🎉 成功核销兑换码，已为您开通【VIP】！']);
  });

  it.each([
    ['   ', undefined, '请输入卡密兑换码'],
    ['USED', fail(400, '卡密无效或已被使用'), '卡密无效或已被使用'],
    ['BAD', fail(400), '请求失败 (错误码: 400)'],
  ])('code "%s" fails with an alert and keeps the balance', async (code, route, alert) => {
    if (route) routes['POST /api/v1/user/redeem'] = route;
    const store = await signedInStore();
    await expect(store.getState().rechargeCode(code)).resolves.toBe(false);
    expect(alerts).toEqual([alert]);
    expect(store.getState().user.balance).toBe(10);
  });
});

describe('quota refill', () => {
  it('takes the balance of the reply and reloads the plans', async () => {
    routes['POST /api/v1/user/subscriptions/reset-quota'] = ok({ balance: 8.85 });
    routes['GET /api/v1/user/me'] = ok({ balance: 8.85 });
    const store = await signedInStore();
    await expect(store.getState().resetPlanQuota('s-month', '5h', 1.15)).resolves.toEqual({ success: true, message: '5小时滑动配额已满血重置' });
    expect(store.getState().user.balance).toBe(8.85);
    expect(store.getState().plans).toHaveLength(2);
  });

  it('a failure leaves the balance and the plans as they were', async () => {
    routes['POST /api/v1/user/subscriptions/reset-quota'] = fail(402, '钱包余额不足，请先充值');
    const store = await signedInStore();
    await expect(store.getState().resetPlanQuota('s-month', '5h', 1.15)).resolves.toEqual({ success: false, message: '钱包余额不足，请先充值' });
    expect(store.getState().user.balance).toBe(10);
    expect(store.getState().plans).toEqual([]);
  });
});

describe('countdown', () => {
  it('ticks only the default plan and reloads silently when it reaches zero', async () => {
    const store = await signedInStore();
    await store.getState().loadUserSubscriptions();
    store.getState().setDefaultPlan('s-week');
    const reload = vi.fn(async () => undefined);
    store.setState({ loadUserSubscriptions: reload });
    store.getState().tickCountdowns();
    expect(store.getState().plans.map((p) => p.resetCountdownSeconds)).toEqual([0, 1]);
    expect(store.getState().plans[1]?.sliding5hQuota?.resetCountdownSeconds).toBe(1);
    expect(reload).not.toHaveBeenCalled();
    store.getState().tickCountdowns();
    expect(reload).toHaveBeenCalledWith(undefined, true);
    store.getState().tickCountdowns();
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
