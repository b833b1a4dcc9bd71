// The central store: toasts, the simulated gateway and diagnostics, sign-out and the expired
// sign-in, and reading the store outside its provider.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render } from '@testing-library/react';
import { mapTransaction } from '@/features/wallet/utils/map-transaction';
import { StorageKeys } from '@/lib/storage';
import { GUEST_PROFILE } from '@/types/account';
import { createAppStore } from './app-store';
import { useAppStore } from './provider';
import { DIAGNOSTIC_STEP_MS } from './slices/gateway';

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

describe('simulated gateway', () => {
  it('switches LAN access and the port in both URLs', () => {
    const store = createAppStore();
    store.getState().toggleAllowLan(false);
    expect(store.getState().gateway).toMatchObject({
      allowLan: false,
      scope: 'local',
      listenHost: '127.0.0.1',
      endpointUrl: 'http://127.0.0.1:19810/v1',
    });
    store.getState().setGatewayPort(2048);
    expect(store.getState().gateway.lanEndpointUrl).toBe('http://192.168.1.188:2048/v1');
    store.getState().toggleAllowLan(true);
    expect(store.getState().gateway.endpointUrl).toBe('http://0.0.0.0:2048/v1');
    store.getState().toggleGateway();
    expect(store.getState().gateway.isRunning).toBe(false);
  });

  it('runs the four checks one after another, 200 ms apart', async () => {
    const store = createAppStore();
    const run = store.getState().runDiagnostics();
    expect(store.getState().diagnostics.map((d) => d.status)).toEqual(['running', 'running', 'running', 'running']);
    await vi.advanceTimersByTimeAsync(DIAGNOSTIC_STEP_MS);
    expect(store.getState().diagnostics.map((d) => d.status)).toEqual(['success', 'running', 'running', 'running']);
    await vi.advanceTimersByTimeAsync(DIAGNOSTIC_STEP_MS * 3);
    await run;
    expect(store.getState().diagnostics.every((d) => d.status === 'success')).toBe(true);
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
