// The default plan's 5-hour line on screen: it follows the page's second hand between the
// store's minute moves, and a move does not take the same seconds off twice.
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { AppStoreProvider, useAppStore } from '@/stores/app-store';
import { quietStore } from '@/test/quiet-store';
import { mapSubscription } from '../utils/map-subscription';
import { QuotaRows } from './quota-rows';

afterEach(cleanup);

function FirstPlanQuotas() {
  const plan = useAppStore((s) => s.plans[0]);
  return plan ? <QuotaRows plan={plan} /> : null;
}

describe('the ticking 5-hour line', () => {
  it('moves with the second hand, in place, and agrees with the store after its move', () => {
    const asOf = Date.UTC(2026, 11, 18, 8, 0, 0);
    const plan = mapSubscription({ plan_id: 'month', reset_countdown_seconds: 3725, remaining_percent: 40, quota_utilization_percent: 60 }, true, asOf);
    const store = quietStore();
    store.setState({ plans: [plan], defaultPlanId: plan.id, countdownsAsOf: asOf });
    const clock = store.getState().countdownClock;
    act(() => clock.set(asOf));
    render(
      <AppStoreProvider store={store}>
        <FirstPlanQuotas />
      </AppStoreProvider>,
    );
    const line = screen.getByTestId('quota-5h-line');
    expect(line.textContent).toBe('下次重置: 1h 2m 05s');

    act(() => clock.set(asOf + 3_000));
    expect(line.textContent).toBe('下次重置: 1h 2m 02s');
    expect(store.getState().plans[0]?.resetCountdownSeconds).toBe(3725);

    act(() => store.getState().tickCountdowns(3));
    expect(screen.getByTestId('quota-5h-line')).toBe(line);
    expect(line.textContent).toBe('下次重置: 1h 2m 02s');

    act(() => clock.set(asOf + 4_500));
    expect(line.textContent).toBe('下次重置: 1h 2m 01s');
  });
});
