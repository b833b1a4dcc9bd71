// When the analytics screen loads: at once, on range change, on focus, every 20 s only while
// the document is visible, on demand; nothing signed out or after leaving the screen. The
// service calls are spies; the service itself is proven against a loopback server.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { AnalyticsService, emptyKpi, emptyTrend } from '@/api/analytics-service';
import { ANY_SESSION, captureSession } from '@/lib/session-check';
import { AUTO_REFRESH_MS, useAnalyticsData } from './use-analytics-data';

const anySession = () => ANY_SESSION;

let visibility: DocumentVisibilityState = 'visible';

beforeEach(() => {
  vi.useFakeTimers();
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function spyService() {
  const analytics = vi
    .spyOn(AnalyticsService, 'getUserAnalytics')
    .mockResolvedValue({ kpi: { ...emptyKpi(), totalRequests: 7 }, hourlyTrend: emptyTrend() });
  const requests = vi.spyOn(AnalyticsService, 'getUserRequests').mockResolvedValue({ logs: [], total: 0 });
  return { analytics, requests };
}

describe('useAnalyticsData', () => {
  it('loads at once with the log of 50 rows, then on range change', async () => {
    const { analytics, requests } = spyService();
    const { result, rerender } = renderHook(({ range }) => useAnalyticsData(range, true, anySession), { initialProps: { range: 'today' as const } });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(analytics).toHaveBeenLastCalledWith('today');
    expect(requests).toHaveBeenLastCalledWith({ page: 1, pageSize: 50, planTier: 'all' });
    expect(result.current.kpi.totalRequests).toBe(7);
    expect(result.current.loading).toBe(false);

    rerender({ range: '30d' as never });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(analytics).toHaveBeenLastCalledWith('30d');
    expect(analytics).toHaveBeenCalledTimes(2);
  });

  it('refreshes every 20 s only while visible, and at once on focus', async () => {
    const { analytics } = spyService();
    renderHook(() => useAnalyticsData('today', true, anySession));
    await act(() => vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS));
    expect(analytics).toHaveBeenCalledTimes(2);

    visibility = 'hidden';
    await act(() => vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS * 3));
    expect(analytics).toHaveBeenCalledTimes(2);

    visibility = 'visible';
    await act(async () => {
      window.dispatchEvent(new Event('focus'));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(analytics).toHaveBeenCalledTimes(3);
  });

  it('signed out: empty data, no requests, no timers', async () => {
    const { analytics, requests } = spyService();
    const { result } = renderHook(() => useAnalyticsData('today', false, anySession));
    await act(async () => {
      window.dispatchEvent(new Event('focus'));
      await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS * 2);
    });
    expect(analytics).not.toHaveBeenCalled();
    expect(requests).not.toHaveBeenCalled();
    expect(result.current.kpi).toEqual(emptyKpi());
  });

  it('stops with the screen', async () => {
    const { analytics } = spyService();
    const { unmount } = renderHook(() => useAnalyticsData('today', true, anySession));
    await act(() => vi.advanceTimersByTimeAsync(0));
    unmount();
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS * 2);
    expect(analytics).toHaveBeenCalledTimes(1);
  });

  it('a manual refresh sets the refreshing flag, a failed load keeps the old figures', async () => {
    const { analytics } = spyService();
    const { result } = renderHook(() => useAnalyticsData('today', true, anySession));
    await act(() => vi.advanceTimersByTimeAsync(0));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    let finish: (value: never) => void = () => undefined;
    analytics.mockImplementationOnce(() => new Promise((_resolve, reject) => (finish = reject as never)));
    act(() => result.current.refresh());
    expect(result.current.refreshing).toBe(true);
    expect(result.current.loading).toBe(false);
    await act(async () => {
      finish(new Error('down') as never);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(result.current.refreshing).toBe(false);
    expect(result.current.kpi.totalRequests).toBe(7);
    expect(warn).toHaveBeenCalledWith('[AnalyticsTab] 加载个人统计数据失败:', expect.any(Error));
  });

  it("drops figures that land after a sign-out, also during the next account's load", async () => {
    const { analytics } = spyService();
    let generation = 0;
    const sessionCheck = () => captureSession(() => generation);
    const pending = (totalRequests: number) => {
      let finish: () => void = () => undefined;
      analytics.mockImplementationOnce(
        () => new Promise((resolve) => (finish = () => resolve({ kpi: { ...emptyKpi(), totalRequests }, hourlyTrend: emptyTrend() }))),
      );
      return () => act(async () => {
        finish();
        await vi.advanceTimersByTimeAsync(0);
      });
    };
    const finishOld = pending(99);
    const { result, rerender } = renderHook(({ signedIn }) => useAnalyticsData('today', signedIn, sessionCheck), { initialProps: { signedIn: true } });
    expect(result.current.loading).toBe(true);

    generation += 1;
    rerender({ signedIn: false });
    expect(result.current.loading).toBe(false);

    const finishNew = pending(3);
    generation += 1;
    rerender({ signedIn: true });
    await finishOld();
    expect(result.current.kpi).toEqual(emptyKpi());
    expect(result.current.loading).toBe(true);

    await finishNew();
    expect(result.current.kpi.totalRequests).toBe(3);
    expect(result.current.loading).toBe(false);
  });
});
