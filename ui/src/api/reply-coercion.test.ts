// Every endpoint's reply as the page reads it, against a loopback service answering with
// malformed bodies: texts become texts or vanish, numbers finite or absent, lists hold records.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import { routed, startServer, type TestServer } from '@/test/loopback-server';
import { getAppVersion, getPortalConfig } from './client-api';
import { getExchangeRates, resetExchangeRateCache } from './exchange-rates';
import { NotificationService } from './notification-service';
import { SubscriptionService } from './subscription-service';
import { getExchangeRateList, getTransactions } from './wallet-api';

let server: TestServer | undefined;

async function serve(route: string, data: unknown) {
  server = await startServer(routed({ [route]: [200, { code: 0, message: 'ok', data }] }, []));
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
  localStorage.setItem(StorageKeys.token, 'tok');
}

beforeEach(() => {
  resetExchangeRateCache();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(async () => {
  await server?.close();
  server = undefined;
});

const noticeBody = (item: unknown) => ({ notifications: [null, 'x', 3, [item], item] });

const CASES: [name: string, route: string, data: unknown, read: () => Promise<unknown>, expected: unknown][] = [
  [
    'update offer with a list changelog and an object version',
    'GET /api/client/app-version',
    { hasUpdate: true, forceUpdate: 'yes', latestVersion: { v: 2 }, currentVersion: null, downloadUrl: 5, fileSizeBytes: '9', changelog: ['a', 'b'] },
    () => getAppVersion('windows'),
    { hasUpdate: true, forceUpdate: false, latestVersion: '', currentVersion: '', downloadUrl: '5', fileSizeBytes: undefined, changelog: undefined },
  ],
  ['update offer that is a list', 'GET /api/client/app-version', [{ hasUpdate: true }], () => getAppVersion('windows'), undefined],
  [
    'notice with an object publisher, a numeric popup and list texts',
    'GET /api/v1/client/notifications',
    noticeBody({ id: 7, title: { t: 1 }, content: ['c'], type: 4, popup: 0, publisher_name: { n: 'x' }, created_at: {}, is_read: 'yes' }),
    async () => (await NotificationService.getNotifications('Acme')).notifications,
    [{ id: '7', title: '', content: '', type: '4', popup: false, created_at: '', is_read: false }],
  ],
  [
    'notices that are no list',
    'GET /api/v1/client/notifications',
    { notifications: { id: 'n' } },
    async () => (await NotificationService.getNotifications('Acme')).notifications.map((item) => item.id),
    ['notif_welcome_2026'],
  ],
  [
    'exchange rates with null, a text rate and an object code',
    'GET /api/v1/exchange-rates',
    { rates: [null, { code: 'CNY', rate: '7' }, { code: {}, rate: 7 }, { code: 'JPY', rate: 0 }, { code: 'EUR', rate: 0.9, name: [], symbol: 1 }] },
    getExchangeRateList,
    [{ code: 'EUR', name: 'EUR', symbol: '1', rate: 0.9, is_enabled: true }],
  ],
  [
    'exchange rates that are all unusable keep the built-in rates',
    'GET /api/v1/exchange-rates',
    { rates: [null, null] },
    async () => (await getExchangeRates()).map((rate) => rate.code),
    ['CNY', 'EUR', 'HKD', 'JPY'],
  ],
  ['subscriptions that are no list', 'GET /api/v1/user/subscriptions', { list: [] }, () => SubscriptionService.getMySubscriptions(), null],
  ['subscriptions with non-records', 'GET /api/v1/user/subscriptions', [null, 'a', [{}], { subscription_id: 's' }], () => SubscriptionService.getMySubscriptions(), [{ subscription_id: 's' }]],
  ['public plans that are a record', 'GET /api/v1/plans', { id: 'p' }, () => SubscriptionService.getPublicPlans(), []],
  ['public plans with non-records', 'GET /api/v1/plans', [null, { id: 'p' }, 'q'], () => SubscriptionService.getPublicPlans(), [{ id: 'p' }]],
  ['transactions with null rows and a text total', 'GET /api/v1/user/transactions', { transactions: [null, 1, { id: 't' }], total: 'many' }, () => getTransactions(), { transactions: [{ id: 't' }], total: undefined }],
  ['transactions that are a text', 'GET /api/v1/user/transactions', 'none', () => getTransactions(), { transactions: [], total: undefined }],
  [
    'redeem reply with object fields',
    'POST /api/v1/user/redeem',
    { type: { t: 'BALANCE' }, face_value_usd: '10', new_balance: null, plan_name: ['p'], message: {} },
    () => SubscriptionService.redeemCode('C'),
    {},
  ],
  ['redeem reply that is a list', 'POST /api/v1/user/redeem', ['BALANCE'], () => SubscriptionService.redeemCode('C'), {}],
  ['renew reply with a text day count', 'POST /api/v1/user/subscriptions/renew', { added_days: '7', new_expires_at: { at: 1 }, message: 5 }, () => SubscriptionService.renewSubscription('s', 'C'), { message: '5' }],
  ['refill reply with a text balance', 'POST /api/v1/user/subscriptions/reset-quota', { balance: '3', new_balance: 4.5, message: null }, () => SubscriptionService.resetPlanQuota('s', '5h', 1), { new_balance: 4.5 }],
  ['key reset reply with an object key', 'POST /api/v1/user/subscriptions/reset-key', { new_api_key: { k: 1 } }, () => SubscriptionService.resetSubscriptionKey('s'), {}],
  ['grant reply with a text balance', 'POST /api/v1/user/subscriptions', { new_balance: '3', message: 'ok' }, () => SubscriptionService.grantSubscription('p'), { message: 'ok' }],
  [
    'portal configuration with an object brand and a list of contacts',
    'GET /api/v1/portal/config',
    { brand_name: { n: 1 }, company_name: 'Acme Ltd', logo_light_url: ['u'], contacts: [] },
    getPortalConfig,
    { company_name: 'Acme Ltd' },
  ],
];

describe('replies as the page reads them', () => {
  it.each(CASES)('%s', async (_name, route, data, read, expected) => {
    await serve(route, data);
    expect(await read()).toEqual(expected);
  });
});
