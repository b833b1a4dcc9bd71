// Replies that land after the session that asked for them has ended: a sign-out, an expired
// sign-in or another account's sign-in in between. The service is a loopback server whose
// replies the test holds back and releases; the shell is a recording fake. Nothing of the
// earlier account may show up afterwards: no plan, no key, no balance, no client written.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { StorageKeys } from '@/lib/storage';
import { fakeShell, type ShellCall, type ShellHandler } from '@/test/fake-shell';
import { startServer, type TestServer } from '@/test/loopback-server';
import { GUEST_PROFILE } from '@/types/account';
import { createAppStore, type AppStore } from './app-store';

type Reply = { status?: number; data?: unknown };
/** Answers by "METHOD /path" and by the token the request carried. */
type Route = (token: string) => Reply;

let server: TestServer | undefined;
let routes: Record<string, Route> = {};
/** Replies held back, by "METHOD /path": the next request to that path waits for its gate. */
const gates = new Map<string, Promise<void>>();
const arrivals = new Map<string, () => void>();
const releases: (() => void)[] = [];

/** Holds back the next reply to `key` until `release` is called; `arrived` resolves once the
 *  request has reached the server. */
function hold(key: string) {
  let release: () => void = () => undefined;
  gates.set(key, new Promise<void>((resolve) => (release = resolve)));
  const arrived = new Promise<void>((resolve) => arrivals.set(key, resolve));
  releases.push(release);
  return { release, arrived };
}

function handler(request: IncomingMessage, response: ServerResponse) {
  const key = `${request.method} ${(request.url ?? '').split('?')[0]}`;
  const token = (request.headers.authorization ?? '').replace(/^Bearer /, '');
  request.resume();
  request.on('end', () => {
    const gate = gates.get(key);
    gates.delete(key);
    arrivals.get(key)?.();
    arrivals.delete(key);
    void (gate ?? Promise.resolve()).then(() => {
      const route = routes[key];
      const { status = 200, data } = route ? route(token) : { status: 404 };
      const body = status === 200 ? { code: 0, message: 'ok', data } : { code: status, message: `HTTP ${status}` };
      response.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(body));
    });
  });
}

const subscription = (id: string, key: string) => ({ subscription_id: id, plan_id: 'month', plan_name: id, api_key: key, allowed_model_ids: ['gpt-6-sol'] });
const ACCOUNTS: Record<string, { email: string; subscriptions: unknown[]; balance: number }> = {
  'tok-a': { email: 'a@example.test', subscriptions: [subscription('sub-a', 'sk-account-a-key')], balance: 40 },
  'tok-b': { email: 'b@example.test', subscriptions: [subscription('sub-b', 'sk-account-b-key')], balance: 7 },
};
const account = (token: string) => ACCOUNTS[token];

function defaultRoutes(): Record<string, Route> {
  return {
    'GET /api/v1/user/subscriptions': (token) => (account(token) ? { data: account(token)!.subscriptions } : { status: 401 }),
    'GET /api/v1/user/me': (token) => (account(token) ? { data: { id: token, email: account(token)!.email, balance: account(token)!.balance } } : { status: 401 }),
    'GET /api/v1/user/transactions': (token) =>
      account(token) ? { data: { transactions: [{ id: `order-${token}`, amount: 1 }], total: 2 } } : { status: 401 },
    'POST /api/v1/auth/login': () => ({ data: { token: 'tok-b', user: { id: 'b', email: ACCOUNTS['tok-b']!.email, balance: 7 } } }),
    'POST /api/v1/user/subscriptions/reset-key': () => ({ data: { new_api_key: 'sk-account-a-reset' } }),
    'POST /api/v1/user/redeem': () => ({ data: { type: 'BALANCE', new_balance: 90, face_value_usd: 50 } }),
    'GET /api/v1/client/notifications': (token) => ({ data: { notifications: [{ id: `note-${token || 'guest'}`, title: 'n', content: 'c' }] } }),
  };
}

let calls: ShellCall[] = [];
const alerts: string[] = [];

function shell(handlers: Record<string, ShellHandler> = {}) {
  calls = fakeShell({ inject_client_configuration: () => [], kill_client_process: () => true, ...handlers });
}
const injectedKeys = () => calls.filter((c) => c.command === 'inject_client_configuration').map((c) => `${String(c.args.clientId)}:${String(c.args.apiKey)}`);

/** A store signed in as account A, as a restored sign-in leaves it. */
async function signedInAsA(): Promise<AppStore> {
  localStorage.setItem(StorageKeys.token, 'tok-a');
  const store = createAppStore();
  store.setState({ user: { ...GUEST_PROFILE, isLoggedIn: true, email: ACCOUNTS['tok-a']!.email, token: 'tok-a', balance: 40 } });
  return store;
}

/** Lets the event loop run until `done` holds (replies cross a real socket). */
async function settle(done: () => boolean) {
  await vi.waitFor(() => expect(done()).toBe(true), { timeout: 5_000, interval: 5 });
}

beforeEach(async () => {
  alerts.length = 0;
  vi.spyOn(window, 'alert').mockImplementation((message) => void alerts.push(String(message)));
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  routes = defaultRoutes();
  gates.clear();
  arrivals.clear();
  server = await startServer(handler);
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
  shell();
});

afterEach(async () => {
  for (const release of releases.splice(0)) release();
  await server?.close();
  server = undefined;
  vi.restoreAllMocks();
});

const signOuts: [string, (store: AppStore) => void][] = [
  ['a sign-out', (store) => store.getState().logout()],
  ['an expired sign-in', (store) => store.getState().handleUnauthorized()],
];

describe('a subscription load that outlives its session', () => {
  it.each(signOuts)('after %s: no plan, no key, no client written, no loading state', async (_name, signOut) => {
    const store = await signedInAsA();
    const slow = hold('GET /api/v1/user/subscriptions');
    const load = store.getState().loadUserSubscriptions();
    await slow.arrived;
    expect(store.getState().isLoadingPlans).toBe(true);

    signOut(store);
    slow.release();
    await load;

    const state = store.getState();
    expect(state.plans).toEqual([]);
    expect(state.gateway).toMatchObject({ virtualApiKey: '', maskedKey: '' });
    expect(state.user).toEqual(GUEST_PROFILE);
    expect(state.isLoadingPlans).toBe(false);
    expect(injectedKeys()).toEqual([]);
    expect(localStorage.getItem(StorageKeys.clientSyncFingerprints)).toBeNull();
    // The user record after the plans is never asked for with no token.
    expect(server!.hits.filter((hit) => hit.url.startsWith('/api/v1/user/me'))).toEqual([]);
  });

  it("after another account signed in: that account's plans, key and clients stay", async () => {
    const store = await signedInAsA();
    const slow = hold('GET /api/v1/user/subscriptions');
    const load = store.getState().loadUserSubscriptions();
    await slow.arrived;

    store.getState().logout();
    await expect(store.getState().login('b@example.test', 'secret')).resolves.toBe(true);
    await settle(() => injectedKeys().length === 3);
    slow.release();
    await load;

    const state = store.getState();
    expect(state.plans.map((plan) => plan.id)).toEqual(['sub-b']);
    expect(state.gateway.virtualApiKey).toBe('sk-account-b-key');
    expect(state.user).toMatchObject({ email: 'b@example.test', balance: 7 });
    expect(state.transactions.map((row) => row.id)).toEqual(['order-tok-b']);
    expect(injectedKeys()).toEqual(['codex:sk-account-b-key', 'opencode:sk-account-b-key', 'clawbot:sk-account-b-key']);
  });

  it("the earlier account's balance does not land on the next account", async () => {
    const store = await signedInAsA();
    const slow = hold('GET /api/v1/user/me');
    const load = store.getState().loadUserSubscriptions();
    await slow.arrived;
    store.getState().logout();
    await store.getState().login('b@example.test', 'secret');
    slow.release();
    await load;
    expect(store.getState().user).toMatchObject({ email: 'b@example.test', balance: 7 });
  });
});

describe('a background sync that outlives its session', () => {
  it('writes no further client and no fingerprint once the account signed out', async () => {
    let finishCodex: () => void = () => undefined;
    shell({ inject_client_configuration: (args) => (args.clientId === 'codex' ? new Promise((resolve) => (finishCodex = () => resolve([]))) : []) });
    const store = await signedInAsA();
    await store.getState().loadUserSubscriptions();
    await settle(() => injectedKeys().length === 1);

    store.getState().logout();
    finishCodex();
    await settle(() => calls.filter((c) => c.command === 'inject_client_configuration').length === 1);
    // The run has ended: a sync of the next session is not turned away as "already running".
    await store.getState().syncClientConfigsInBackground({ plans: [], defaultPlanId: null });
    expect(injectedKeys()).toEqual(['codex:sk-account-a-key']);
    expect(localStorage.getItem(StorageKeys.clientSyncFingerprints)).toBeNull();
  });
});

describe('a launch that outlives its session', () => {
  it('stops the client but writes no configuration and starts nothing once the account signed out', async () => {
    let finishStop: () => void = () => undefined;
    shell({
      detect_installed_clients: () => [{ id: 'opencode', name: 'opencode', installed: true, install_path: '/opt/opencode', is_running: false, source: 'standard_path' }],
      kill_client_process: () => new Promise((resolve) => (finishStop = () => resolve(true))),
      launch_client_app: () => 'started',
    });
    const store = await signedInAsA();
    await store.getState().loadUserSubscriptions();
    await settle(() => injectedKeys().length === 3);
    const launch = store.getState().launchClientFromPlan('opencode', 'sub-a');
    await settle(() => calls.some((c) => c.command === 'kill_client_process'));

    store.getState().logout();
    finishStop();
    await expect(launch).resolves.toMatchObject({ success: false });
    expect(injectedKeys()).toHaveLength(3);
    expect(calls.map((c) => c.command)).not.toContain('launch_client_app');
    expect(store.getState().clients.find((c) => c.id === 'opencode')?.boundPlanId).not.toBe('sub-a');
  });
});

describe('account actions whose reply lands after a sign-out', () => {
  it('a key reset changes no plan and no gateway and alerts nothing', async () => {
    const store = await signedInAsA();
    await store.getState().loadUserSubscriptions();
    const slow = hold('POST /api/v1/user/subscriptions/reset-key');
    const reset = store.getState().resetPlanApiKey('sub-a');
    await slow.arrived;
    store.getState().logout();
    slow.release();
    await expect(reset).resolves.toBeNull();
    expect(store.getState().gateway.virtualApiKey).toBe('');
    expect(store.getState().plans).toEqual([]);
    expect(alerts).toEqual([]);
  });

  it.each([
    ['a redeemed code', 'POST /api/v1/user/redeem', (store: AppStore) => store.getState().rechargeCode('CODE')],
    ['a plan bought with the balance', 'POST /api/v1/user/subscriptions', (store: AppStore) => store.getState().purchasePlan(store.getState().storePlans[0]!.id)],
  ])('%s shows the guest no balance, reloads nothing and alerts nothing', async (_name, path, act) => {
    routes['POST /api/v1/user/subscriptions'] = () => ({ data: { new_balance: 21 } });
    const store = await signedInAsA();
    const slow = hold(path);
    const outcome = act(store);
    await slow.arrived;
    store.getState().logout();
    slow.release();
    await expect(outcome).resolves.toBe(false);
    expect(store.getState().user.balance).toBe(0);
    expect(alerts).toEqual([]);
    expect(server!.hits.map((hit) => `${hit.method} ${hit.url.split('?')[0]}`)).toEqual([path]);
  });

  it('a quota refill changes no balance, reloads nothing and reports nothing', async () => {
    routes['POST /api/v1/user/subscriptions/reset-quota'] = () => ({ data: { balance: 38.5 } });
    const store = await signedInAsA();
    const slow = hold('POST /api/v1/user/subscriptions/reset-quota');
    const refill = store.getState().resetPlanQuota('sub-a', '5h', 1.5);
    await slow.arrived;
    store.getState().logout();
    slow.release();
    await expect(refill).resolves.toEqual({ success: false, message: '' });
    expect(store.getState().user.balance).toBe(0);
    expect(server!.hits.map((hit) => hit.url.split('?')[0])).toEqual(['/api/v1/user/subscriptions/reset-quota']);
  });

  it('the transaction list stops paging and stays empty', async () => {
    const store = await signedInAsA();
    const slow = hold('GET /api/v1/user/transactions');
    const fetch = store.getState().fetchTransactions();
    await slow.arrived;
    store.getState().logout();
    slow.release();
    await fetch;
    expect(store.getState()).toMatchObject({ transactions: [], isLoadingTransactions: false });
    expect(server!.hits.filter((hit) => hit.url.startsWith('/api/v1/user/transactions'))).toHaveLength(1);
  });

  it('the notification list of the signed-out account is not shown', async () => {
    const store = await signedInAsA();
    const slow = hold('GET /api/v1/client/notifications');
    const fetch = store.getState().fetchNotifications();
    await slow.arrived;
    store.getState().logout();
    await store.getState().fetchNotifications();
    slow.release();
    await fetch;
    expect(store.getState().notifications.map((item) => item.id)).toContain('note-guest');
    expect(store.getState().notifications.map((item) => item.id)).not.toContain('note-tok-a');
  });
});

describe('a sign-in restore that outlives its session', () => {
  it('a user record that lands after a sign-out signs nobody in', async () => {
    localStorage.setItem(StorageKeys.token, 'tok-a');
    const store = createAppStore();
    const slow = hold('GET /api/v1/user/me');
    const restore = store.getState().restoreSession();
    await slow.arrived;
    store.getState().logout();
    slow.release();
    await restore;
    expect(store.getState().user).toEqual(GUEST_PROFILE);
    expect(server!.hits.filter((hit) => hit.url.startsWith('/api/v1/user/subscriptions'))).toEqual([]);
  });

  it('a refused stored sign-in that lands after another sign-in leaves that sign-in alone', async () => {
    localStorage.setItem(StorageKeys.token, 'tok-expired');
    const store = createAppStore();
    const unauthorized = vi.fn();
    window.addEventListener('velorium:unauthorized', unauthorized);
    const slow = hold('GET /api/v1/user/me');
    const restore = store.getState().restoreSession();
    await slow.arrived;
    await store.getState().login('b@example.test', 'secret');
    slow.release();
    await restore;
    window.removeEventListener('velorium:unauthorized', unauthorized);

    expect(unauthorized).not.toHaveBeenCalled();
    expect(localStorage.getItem(StorageKeys.token)).toBe('tok-b');
    expect(store.getState().user).toMatchObject({ isLoggedIn: true, email: 'b@example.test' });
    expect(store.getState().plans.map((plan) => plan.id)).toEqual(['sub-b']);
  });
});
