// The store's start-up sequence: the three start-up tasks, the silent reload on every 30th
// tick and on window focus (signed in only), the expired sign-in event, and the restore of a
// stored sign-in against a loopback server.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mapTransaction } from '@/features/wallet/utils/map-transaction';
import { StorageKeys } from '@/lib/storage';
import { reply, startServer, type TestServer } from '@/test/loopback-server';
import { GUEST_PROFILE } from '@/types/account';
import { createAppStore } from './app-store';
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

  it('stops the per-second countdown and the reloads while the window is hidden, and catches up when shown', () => {
    const { store, spies } = spiedStore();
    const tickCountdowns = vi.fn();
    store.setState({ tickCountdowns });
    localStorage.setItem(StorageKeys.token, 'tok');
    const setVisibility = (state: DocumentVisibilityState) => {
      Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    const stop = startAppLifecycle(store);
    try {
      vi.advanceTimersByTime(3_000);
      expect(tickCountdowns.mock.calls).toEqual([[1], [1], [1]]);

      tickCountdowns.mockClear();
      setVisibility('hidden');
      vi.advanceTimersByTime(59_000);
      expect(tickCountdowns).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1_000);
      expect(tickCountdowns.mock.calls).toEqual([[60]]);
      vi.advanceTimersByTime(270_000);
      expect(tickCountdowns).toHaveBeenCalledTimes(5);
      expect(spies.loadUserSubscriptions).not.toHaveBeenCalled();

      // Shown (the window also takes the focus): the half-minute since the last step and one reload.
      tickCountdowns.mockClear();
      setVisibility('visible');
      window.dispatchEvent(new Event('focus'));
      expect(tickCountdowns.mock.calls).toEqual([[30]]);
      expect(spies.loadUserSubscriptions).toHaveBeenCalledTimes(1);
      vi.advanceTimersByTime(30_000);
      expect(tickCountdowns).toHaveBeenCalledTimes(31);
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
