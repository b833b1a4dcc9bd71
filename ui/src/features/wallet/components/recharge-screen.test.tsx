// The recharge screen's success view: the amount credited is what the redeem reported, not the
// preset picked on the screen, and it stays when a later refresh changes the balance.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import { AppStoreProvider, createAppStore } from '@/stores/app-store';
import { closedOrigin } from '@/test/loopback-server';
import { GUEST_PROFILE } from '@/types/account';
import { RechargeScreen } from './recharge-screen';

beforeEach(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  localStorage.setItem(StorageKeys.customApiBase, await closedOrigin());
});
afterEach(cleanup);

describe('recharge success view', () => {
  it.each([
    ['a $10 code while $50 is picked', 10, 10],
    ['a plan code', 0, 0],
  ])('%s shows what arrived, also after a later balance refresh', async (_name, creditedUsd, shown) => {
    const store = createAppStore();
    store.setState({
      restoreSession: async () => undefined,
      fetchBrandSettings: async () => undefined,
      rechargeCode: async () => {
        store.setState((s) => ({ user: { ...s.user, balance: s.user.balance + creditedUsd } }));
        return { creditedUsd };
      },
      user: { ...GUEST_PROFILE, isLoggedIn: true, email: 'a@b.c', balance: 5 },
    });
    render(
      <AppStoreProvider store={store}>
        <RechargeScreen />
      </AppStoreProvider>,
    );
    fireEvent.change(screen.getByTestId('recharge-code'), { target: { value: 'zvusd10demo00001' } });
    await act(async () => fireEvent.click(screen.getByTestId('recharge-submit')));
    expect(screen.getByTestId('recharge-credited').textContent).toContain(`$${shown.toFixed(2)}`);
    act(() => store.setState((s) => ({ user: { ...s.user, balance: 99 } })));
    expect(screen.getByTestId('recharge-credited').textContent).toContain(`$${shown.toFixed(2)}`);
    expect(screen.getByTestId('recharge-balance-now').textContent).toContain('$99.00');
  });
});
