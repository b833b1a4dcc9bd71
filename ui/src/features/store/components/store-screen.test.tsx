// The store as the user sees it: tabs, cards opening the checkout, the pay button's states and
// texts, the upper-cased code, the wait before paying, and the success view returning to the
// plans by itself. The purchase action is a spy: its service calls are proven elsewhere.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StorageKeys } from '@/lib/storage';
import { AppStoreProvider } from '@/stores/app-store';
import { closedOrigin } from '@/test/loopback-server';
import { quietStore } from '@/test/quiet-store';
import { GUEST_PROFILE } from '@/types/account';
import type { StorePlan } from '../utils/store-plan-catalogue';
import { PAY_DELAY_MS } from './checkout-page';
import { SUCCESS_RETURN_MS } from './checkout-success';
import { StoreScreen } from './store-screen';

const WEEK: StorePlan = {
  id: 'plan_week_pro',
  fromCatalogue: true,
  name: '全能周度冲刺卡',
  tier: 'PRO_5H',
  periodType: 'week',
  category: 'week',
  price: '$7.00',
  period: '/ week',
  recommended: false,
  desc: '七天',
  features: ['a', 'b', 'c', 'd'],
};

function renderStore(balance: number, plans: StorePlan[] = [WEEK]) {
  const store = quietStore();
  const purchasePlan = vi.fn(async () => true);
  store.setState({
    storePlans: plans,
    purchasePlan,
    activeTab: 'shop',
    user: { ...GUEST_PROFILE, isLoggedIn: true, balance },
  });
  render(
    <AppStoreProvider store={store}>
      <StoreScreen />
    </AppStoreProvider>,
  );
  return { store, purchasePlan };
}

const payButton = () => screen.getByTestId('checkout-pay') as HTMLButtonElement;

beforeEach(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  // The exchange-rate request of the checkout page fails at once, offline.
  localStorage.setItem(StorageKeys.customApiBase, await closedOrigin());
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('store list', () => {
  it('shows only the tabs that have plans and three features per card', () => {
    renderStore(0);
    expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual(['全部方案 (1)', '月卡主力', '周卡攻坚', '天卡尝鲜']);
    expect(screen.getByTestId('store-plan-plan_week_pro').querySelectorAll('li')).toHaveLength(3);
    fireEvent.click(screen.getByTestId('store-tab-day'));
    expect(screen.queryByTestId('store-plan-plan_week_pro')).toBeNull();
  });
});

describe('checkout', () => {
  it('starts with the code method: upper-cases the code and pays nothing without one', () => {
    renderStore(100);
    fireEvent.click(screen.getByTestId('store-subscribe'));
    expect(screen.getByTestId('checkout-base-usd').textContent).toBe('$0.00');
    expect(payButton().textContent).toBe('立即零元核销开通');
    expect(payButton().disabled).toBe(true);
    fireEvent.change(screen.getByTestId('checkout-code'), { target: { value: 'zvweek-1a' } });
    expect((screen.getByTestId('checkout-code') as HTMLInputElement).value).toBe('ZVWEEK-1A');
    expect(payButton().disabled).toBe(false);
    for (const id of ['wechat', 'alipay', 'card'])
      expect((screen.getByTestId(`pay-method-${id}`) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [10, false, '$3.00', false],
    [6.5, true, '$6.50', true],
  ])('with a balance of %d the wallet method is disabled: %s', (balance, disabled, after, warned) => {
    renderStore(balance);
    fireEvent.click(screen.getByTestId('store-subscribe'));
    fireEvent.click(screen.getByTestId('pay-method-balance'));
    expect(payButton().textContent).toBe('确认扣除美金余额 $7.00 并开通');
    expect(payButton().disabled).toBe(disabled);
    expect(screen.getByTestId('wallet-panel').textContent).toContain(`扣款后美金结余:${after}`);
    expect(screen.queryByTestId('insufficient-warning') !== null).toBe(warned);
    expect(screen.getByTestId('checkout-base-usd').textContent).toBe('$7.00');
  });

  it('shows 20 for an unreadable price', () => {
    renderStore(100, [{ ...WEEK, price: 'ask us' }]);
    fireEvent.click(screen.getByTestId('store-subscribe'));
    fireEvent.click(screen.getByTestId('pay-method-balance'));
    expect(payButton().textContent).toBe('确认扣除美金余额 $20.00 并开通');
  });

  it('waits, pays with the chosen method, shows the success view and returns to the plans after 6 s', async () => {
    vi.useFakeTimers();
    const { store, purchasePlan } = renderStore(10);
    fireEvent.click(screen.getByTestId('store-subscribe'));
    fireEvent.click(screen.getByTestId('pay-method-balance'));
    fireEvent.click(payButton());
    expect(payButton().textContent).toBe('正在与安全网关握手结算...');
    expect(payButton().disabled).toBe(true);
    expect(purchasePlan).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(PAY_DELAY_MS));
    expect(purchasePlan).toHaveBeenCalledWith('plan_week_pro', 'balance', '');
    expect(screen.getByTestId('checkout-success').textContent).toContain('$7.00 USD');
    expect(screen.getByTestId('checkout-success').textContent).toContain('钱包美金余额抵扣');
    await act(() => vi.advanceTimersByTimeAsync(SUCCESS_RETURN_MS - 1));
    expect(store.getState().activeTab).toBe('shop');
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(store.getState().activeTab).toBe('plans');
  });

  it('stays on the checkout page when the purchase fails', async () => {
    vi.useFakeTimers();
    const { purchasePlan } = renderStore(10);
    purchasePlan.mockResolvedValue(false);
    fireEvent.click(screen.getByTestId('store-subscribe'));
    fireEvent.change(screen.getByTestId('checkout-code'), { target: { value: 'ZVUSD10DEMO00001' } });
    fireEvent.click(payButton());
    await act(() => vi.advanceTimersByTimeAsync(PAY_DELAY_MS));
    expect(purchasePlan).toHaveBeenCalledWith('plan_week_pro', 'redeem', 'ZVUSD10DEMO00001');
    expect(screen.getByTestId('checkout-page')).toBeTruthy();
    expect(screen.getByTestId('pay-method-redeem').getAttribute('aria-pressed')).toBe('true');
    expect(payButton().disabled).toBe(false);
  });
});
