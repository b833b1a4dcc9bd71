// The central store: toasts, sign-out and the expired sign-in, and reading the store outside
// its provider. The gateway slice has its own tests (slices/gateway.test.ts).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render } from '@testing-library/react';
import { mapTransaction } from '@/features/wallet/utils/map-transaction';
import { StorageKeys } from '@/lib/storage';
import { GUEST_PROFILE } from '@/types/account';
import { createAppStore } from './app-store';
import { useAppStore } from './provider';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('toasts', () => {
  it('a newer toast replaces the current one and the old timer leaves it alone', () => {
    const store = createAppStore();
    store.getState().showToast('first');
    vi.advanceTimersByTime(1_000);
    store.getState().showToast('second', 'detail', 'error', 'codex');
    vi.advanceTimersByTime(3_000);
    expect(store.getState().toast).toMatchObject({ title: 'second', message: 'detail', type: 'error', clientId: 'codex' });
    vi.advanceTimersByTime(500);
    expect(store.getState().toast).toBeNull();
  });

  it('defaults to a success toast and hides at once on request', () => {
    const store = createAppStore();
    store.getState().showToast('saved');
    expect(store.getState().toast?.type).toBe('success');
    store.getState().hideToast();
    expect(store.getState().toast).toBeNull();
  });
});

describe('session', () => {
  it('sign-out forgets the token and sync fingerprints but keeps the other settings', () => {
    const kept = {
      [StorageKeys.defaultPlanId]: 'sub_1',
      [StorageKeys.customPaths]: '{"codex":"/x"}',
      [StorageKeys.locale]: 'en-US',
      [StorageKeys.brandCache]: '{"brand_name":"Acme"}',
    };
    for (const [key, value] of Object.entries(kept)) localStorage.setItem(key, value);
    localStorage.setItem(StorageKeys.token, 't');
    localStorage.setItem(StorageKeys.clientSyncFingerprints, '{}');
    const store = createAppStore();
    store.setState({ user: { ...GUEST_PROFILE, isLoggedIn: true, email: 'a@b.c' }, transactions: [mapTransaction({ id: '1' }, 0)] });
    store.getState().logout();
    expect(localStorage.getItem(StorageKeys.token)).toBeNull();
    expect(localStorage.getItem(StorageKeys.clientSyncFingerprints)).toBeNull();
    for (const [key, value] of Object.entries(kept)) expect(localStorage.getItem(key)).toBe(value);
    expect(store.getState().user).toEqual(GUEST_PROFILE);
    expect(store.getState().transactions).toEqual([]);
  });

  it('an expired sign-in returns to the guest, empties the lists and opens the dialog', () => {
    localStorage.setItem(StorageKeys.clientSyncFingerprints, '{"codex":{}}');
    const store = createAppStore();
    store.setState({ user: { ...GUEST_PROFILE, isLoggedIn: true }, transactions: [mapTransaction({ id: '1' }, 0)] });
    store.getState().handleUnauthorized();
    expect(store.getState()).toMatchObject({ activeModal: 'auth', transactions: [], plans: [], user: GUEST_PROFILE });
    expect(localStorage.getItem(StorageKeys.clientSyncFingerprints)).not.toBeNull();
  });

  it('remembers the last main tab but not the recharge and live-chat screens', () => {
    const store = createAppStore();
    store.getState().setActiveTab('settings');
    store.getState().setActiveTab('support-chat');
    store.getState().setActiveTab('wallet-recharge');
    expect(store.getState()).toMatchObject({ activeTab: 'wallet-recharge', lastMainTab: 'settings' });
  });
});

it('reading the store outside its provider fails with a clear message', () => {
  vi.useRealTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  function Reader() {
    useAppStore();
    return null;
  }
  expect(() => render(<Reader />)).toThrow('useAppStore 必须在 AppStoreProvider 内部使用');
});
