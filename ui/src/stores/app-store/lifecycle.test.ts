// The store's start-up sequence: the three start-up tasks, the silent reload on every 30th
// tick and on window focus (signed in only), the countdowns' second hand and their moves, the
// expired sign-in event, and the restore of a stored sign-in against a loopback server.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mapTransaction } from '@/features/wallet/utils/map-transaction';
import { StorageKeys } from '@/lib/storage';
import { reply, startServer, type TestServer } from '@/test/loopback-server';
import { GUEST_PROFILE } from '@/types/account';
import { textPlan } from '@/features/quota-glance/utils/plan-fixture';
import { createAppStore } from './app-store';
import { countdownLag } from './countdown-clock';
import { startAppLifecycle } from './provider';

describe('lifecycle', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A store whose service-bound actions are spies, so only the sequence itself runs. */
  function spiedStore() {
    const store = createAppStore();
    const spies = {
      loadPublicPlans: vi.fn(async () => undefined),
      restoreSession: vi.fn(async () => undefined),
      fetchBrandSettings: vi.fn(async () => undefined),
      loadUserSubscriptions: vi.fn(async () => undefined),
      fetchNotifications: vi.fn(async () => undefined),
    };
    store.setState(spies);
    return { store, spies };
  }

  it('starts the three tasks once and reloads silently every 30th tick and on focus while signed in', () => {
    const { store, spies } = spiedStore();
    const stop = startAppLifecycle(store);
    expect(spies.loadPublicPlans).toHaveBeenCalledTimes(1);
    expect(spies.restoreSession).toHaveBeenCalledTimes(1);
    expect(spies.fetchBrandSettings).toHaveBeenCalledTimes(1);

    vi.advanceTimersByTime(30_000);
    window.dispatchEvent(new Event('focus'));
    expect(spies.loadUserSubscriptions).not.toHaveBeenCalled();

    localStorage.setItem(StorageKeys.token, 'tok');
    vi.advanceTimersByTime(29_000);
    expect(spies.loadUserSubscriptions).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1_000);
    expect(spies.loadUserSubscriptions).toHaveBeenLastCalledWith(undefined, true);
    window.dispatchEvent(new Event('focus'));
    expect(spies.loadUserSubscriptions).toHaveBeenCalledTimes(2);

    stop();
    vi.advanceTimersByTime(60_000);
    window.dispatchEvent(new Event('focus'));
    expect(spies.loadUserSubscriptions).toHaveBeenCalledTimes(2);
  });

  it('moves the second hand each shown second and the store a minute at a time or when a window refills', () => {
    const { store, spies } = spiedStore();
    localStorage.setItem(StorageKeys.token, 'tok');
    store.setState({ plans: [textPlan({ id: 'a', resetCountdownSeconds: 3600 }), textPlan({ id: 'b', active: false, resetCountdownSeconds: 50 })], countdownsAsOf: Date.now() });
    const state = () => store.getState();
    const lag = () => countdownLag(state().countdownClock.now(), state().countdownsAsOf);
    const stop = startAppLifecycle(store);
    try {
      vi.advanceTimersByTime(3_000);
      expect([lag(), state().plans[0]?.resetCountdownSeconds]).toEqual([3, 3600]);
      vi.advanceTimersByTime(57_000);
      expect([lag(), state().plans[0]?.resetCountdownSeconds]).toEqual([0, 3540]);
      // Only the default plan counts down, so the other's 50 seconds bring no early move.
      expect(state().plans[1]?.resetCountdownSeconds).toBe(50);

      // A window that runs out moves the store at once, and the refill reloads the list.
      store.setState({ plans: [textPlan({ id: 'a', resetCountdownSeconds: 20 })], countdownsAsOf: Date.now() });
      spies.loadUserSubscriptions.mockClear();
      vi.advanceTimersByTime(19_000);
      expect([lag(), state().plans[0]?.resetCountdownSeconds]).toEqual([19, 20]);
      expect(spies.loadUserSubscriptions).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1_000);
      expect([lag(), state().plans[0]?.resetCountdownSeconds]).toEqual([0, 0]);
      expect(spies.loadUserSubscriptions).toHaveBeenCalledWith(undefined, true);
    } finally {
      stop();
    }
  });

  it('stops the second hand and the reloads while the window is hidden, and catches up when shown', () => {
    const { store, spies } = spiedStore();
    localStorage.setItem(StorageKeys.token, 'tok');
    store.setState({ plans: [textPlan({ resetCountdownSeconds: 3600 })], countdownsAsOf: Date.now() });
    const state = () => store.getState();
    const setVisibility = (visibility: DocumentVisibilityState) => {
      Object.defineProperty(document, 'visibilityState', { value: visibility, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    const stop = startAppLifecycle(store);
    try {
      vi.advanceTimersByTime(10_000);
      setVisibility('hidden');
      // Hiding moves the store to the second, for the tray; then nothing moves for a minute.
      expect(state().plans[0]?.resetCountdownSeconds).toBe(3590);
      const hand = state().countdownClock.now();
      vi.advanceTimersByTime(59_000);
      expect([state().countdownClock.now(), state().plans[0]?.resetCountdownSeconds]).toEqual([hand, 3590]);
      vi.advanceTimersByTime(1_000);
      expect(state().plans[0]?.resetCountdownSeconds).toBe(3530);
      vi.advanceTimersByTime(270_000);
      expect(state().plans[0]?.resetCountdownSeconds).toBe(3290);
      expect(spies.loadUserSubscriptions).not.toHaveBeenCalled();

      // Shown (the window also takes the focus): the half-minute since the last move and one reload.
      setVisibility('visible');
      window.dispatchEvent(new Event('focus'));
      expect(state().plans[0]?.resetCountdownSeconds).toBe(3260);
      expect(spies.loadUserSubscriptions).toHaveBeenCalledTimes(1);
      vi.advanceTimersByTime(30_000);
      expect(countdownLag(state().countdownClock.now(), state().countdownsAsOf)).toBe(30);
      expect(spies.loadUserSubscriptions).toHaveBeenCalledTimes(2);
    } finally {
      stop();
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    }
  });

  it('fetches the notifications with their popups at start and on every sign-in change', () => {
    const { store, spies } = spiedStore();
    const stop = startAppLifecycle(store);
    expect(spies.fetchNotifications).toHaveBeenCalledTimes(1);
    expect(spies.fetchNotifications).toHaveBeenLastCalledWith(true);

    store.setState({ toast: null });
    store.setState((s) => ({ user: { ...s.user, balance: 5 } }));
    expect(spies.fetchNotifications).toHaveBeenCalledTimes(1);
    store.getState().logout();
    store.getState().handleUnauthorized();
    expect(spies.fetchNotifications).toHaveBeenCalledTimes(3);
    expect(spies.fetchNotifications).toHaveBeenLastCalledWith(true);

    stop();
    store.getState().logout();
    expect(spies.fetchNotifications).toHaveBeenCalledTimes(3);
  });

  it('an expired sign-in event signs out and opens the dialog until the page stops listening', () => {
    const { store } = spiedStore();
    const stop = startAppLifecycle(store);
    store.setState({ user: { ...GUEST_PROFILE, isLoggedIn: true }, transactions: [mapTransaction({ id: 't1' }, 0)] });
    window.dispatchEvent(new Event('velorium:unauthorized'));
    expect(store.getState()).toMatchObject({ user: GUEST_PROFILE, transactions: [], activeModal: 'auth' });

    stop();
    store.setState({ activeModal: null });
    window.dispatchEvent(new Event('velorium:unauthorized'));
    expect(store.getState().activeModal).toBeNull();
  });
});

describe('sign-in restore', () => {
  let server: TestServer | null = null;

  afterEach(async () => {
    await server?.close();
    server = null;
  });

  async function serveUser(status: number, body: string) {
    server = await startServer(reply(status, body));
    localStorage.setItem(StorageKeys.customApiBase, server.origin);
    localStorage.setItem(StorageKeys.token, 'tok-restore');
  }

  it('signs the stored user in with the name before the at sign and a numeric balance', async () => {
    await serveUser(200, JSON.stringify({ code: 0, data: { id: 42, email: 'li.wei@example.com' } }));
    const store = createAppStore();
    await store.getState().restoreSession();
    expect(store.getState().user).toMatchObject({
      id: '42',
      email: 'li.wei@example.com',
      username: 'li.wei',
      balance: 0,
      token: 'tok-restore',
      isLoggedIn: true,
    });
    expect(server!.hits[0]).toMatchObject({ method: 'GET', url: '/api/v1/user/me' });
  });

  it('forgets the token and returns to the guest quietly when the restore fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await serveUser(500, JSON.stringify({ code: 500, message: 'down' }));
    const store = createAppStore();
    store.setState({ transactions: [mapTransaction({ id: 't1' }, 0)] });
    await store.getState().restoreSession();
    expect(localStorage.getItem(StorageKeys.token)).toBeNull();
    expect(store.getState()).toMatchObject({ user: GUEST_PROFILE, transactions: [], activeModal: null });
    expect(warn).toHaveBeenCalledWith('会话恢复失败或已失效', expect.anything());
  });

  it('stays signed in when the account lists fail to load after a good restore', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await serveUser(200, JSON.stringify({ code: 0, data: { id: 42, email: 'li.wei@example.com' } }));
    const store = createAppStore();
    store.setState({
      loadUserSubscriptions: vi.fn(async () => Promise.reject(new Error('subscriptions down'))),
      fetchTransactions: vi.fn(async () => Promise.reject(new Error('transactions down'))),
    });
    await expect(store.getState().restoreSession()).resolves.toBeUndefined();
    expect(store.getState().user).toMatchObject({ id: '42', isLoggedIn: true, token: 'tok-restore' });
    expect(localStorage.getItem(StorageKeys.token)).toBe('tok-restore');
    expect(warn).not.toHaveBeenCalledWith('会话恢复失败或已失效', expect.anything());
  });

  it('sends nothing without a stored token', async () => {
    server = await startServer(reply(200, '{}'));
    localStorage.setItem(StorageKeys.customApiBase, server.origin);
    await createAppStore().getState().restoreSession();
    expect(server.hits).toHaveLength(0);
  });
});
