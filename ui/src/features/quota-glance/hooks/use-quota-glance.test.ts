// The service through a real store and a recording shell: the tray follows sign-in, loads and
// the minute countdown, a notification goes out once per threshold and window, nothing is
// told while switched off or after a restart, and a click opens the plans tab.
import { afterEach, describe, expect, it } from 'vitest';
import { resetLocaleState, setLocale } from '@/i18n/locale-state';
import { PageEvents } from '@/lib/events';
import { StorageKeys } from '@/lib/storage';
import { createAppStore, type AppStore } from '@/stores/app-store';
import { fakeShell, type ShellCall } from '@/test/fake-shell';
import { GUEST_PROFILE, type PlanRecord } from '@/types/account';
import { textPlan } from '../utils/plan-fixture';
import { startQuotaGlance } from './use-quota-glance';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function plan(percent: number, seconds = 8100): PlanRecord {
  return textPlan({ sliding5hQuota: { percent, resetCountdownSeconds: seconds }, resetCountdownSeconds: seconds });
}

function signedIn(store: AppStore, record: PlanRecord) {
  store.setState({ user: { ...GUEST_PROFILE, isLoggedIn: true }, plans: [record], defaultPlanId: record.id });
}

const only = (calls: ShellCall[], command: string) => calls.filter((c) => c.command === command).map((c) => c.args);

let stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  localStorage.removeItem(StorageKeys.locale);
  resetLocaleState();
});

function start(store: AppStore) {
  stops.push(startQuotaGlance(store));
}

describe('quota glance', () => {
  it('shows the plain title signed out and the default plan once signed in, to the minute', async () => {
    const calls = fakeShell();
    const store = createAppStore();
    start(store);
    signedIn(store, plan(42));
    // Ticks within the same minute change nothing on the tray.
    store.getState().tickCountdowns();
    store.getState().tickCountdowns();
    await settle();
    expect(only(calls, 'set_tray_status')).toEqual([
      { tooltip: null, menuLine: null, quota: null },
      {
        tooltip: 'Zarvo AI · 双模月度尊享订阅 · 5 小时额度 42% · 2 小时 15 分 后刷新',
        menuLine: '双模月度尊享订阅 · 5 小时额度 42% · 2 小时 15 分 后刷新',
        quota: { class: 'ok', percentage: 42, text: '双模月度尊享订阅 · 5h 42% · 2h 15m' },
      },
    ]);
    // 8100 s less two ticks is within the 135th minute: still 2 h 15 m; at 8040 s it is 2 h 14 m.
    for (let i = 0; i < 58; i += 1) store.getState().tickCountdowns();
    await settle();
    expect(only(calls, 'set_tray_status').at(-1)?.menuLine).toBe('双模月度尊享订阅 · 5 小时额度 42% · 2 小时 14 分 后刷新');
    expect(only(calls, 'set_tray_status').at(-1)?.quota).toEqual({ class: 'ok', percentage: 42, text: '双模月度尊享订阅 · 5h 42% · 2h 14m' });
    expect(only(calls, 'set_tray_status')).toHaveLength(3);

    setLocale('en-US');
    store.setState({ user: { ...GUEST_PROFILE } });
    await settle();
    expect(only(calls, 'set_tray_status').slice(-2)).toEqual([
      {
        tooltip: 'Zarvo AI · 双模月度尊享订阅 · 5-hour quota 42% · refills in 2 h 14 m',
        menuLine: '双模月度尊享订阅 · 5-hour quota 42% · refills in 2 h 14 m',
        quota: { class: 'ok', percentage: 42, text: '双模月度尊享订阅 · 5h 42% · 2h 14m' },
      },
      { tooltip: null, menuLine: null, quota: null },
    ]);
    expect(only(calls, 'show_notification')).toEqual([]);
  });

  it('tells the tray each class as the share crosses 20 %, 5 % and 0, and not again within a class', async () => {
    const calls = fakeShell();
    const store = createAppStore();
    start(store);
    for (const percent of [20, 19, 5, 4, 1, 0]) signedIn(store, plan(percent, 0));
    await settle();
    expect(only(calls, 'set_tray_status').map((args) => args.quota)).toEqual([
      null,
      { class: 'ok', percentage: 20, text: '双模月度尊享订阅 · 5h 20%' },
      { class: 'low', percentage: 19, text: '双模月度尊享订阅 · 5h 19%' },
      { class: 'low', percentage: 5, text: '双模月度尊享订阅 · 5h 5%' },
      { class: 'critical', percentage: 4, text: '双模月度尊享订阅 · 5h 4%' },
      { class: 'critical', percentage: 1, text: '双模月度尊享订阅 · 5h 1%' },
      { class: 'empty', percentage: 0, text: '双模月度尊享订阅 · 5h 0%' },
    ]);
  });

  it('tells each threshold once per window and the refill, and opens the plans tab on a click', async () => {
    const calls = fakeShell();
    const store = createAppStore();
    start(store);
    for (const percent of [50, 19, 18, 19, 4, 0, 0, 100]) signedIn(store, plan(percent));
    await settle();
    expect(only(calls, 'show_notification')).toEqual([
      { id: 'quota-sub_1', title: '5 小时额度已不足 20%', body: '双模月度尊享订阅 · 5 小时额度 19% · 2 小时 15 分 后刷新' },
      { id: 'quota-sub_1', title: '5 小时额度即将用尽（不足 5%）', body: '双模月度尊享订阅 · 5 小时额度 4% · 2 小时 15 分 后刷新' },
      { id: 'quota-sub_1', title: '5 小时额度已刷新，可以继续使用', body: '双模月度尊享订阅 · 5 小时额度 100% · 2 小时 15 分 后刷新' },
    ]);

    store.getState().setActiveTab('settings');
    window.dispatchEvent(new CustomEvent(PageEvents.notificationActivated, { detail: { id: 'quota-sub_1' } }));
    expect(store.getState().activeTab).toBe('plans');
  });

  it('tells nothing while switched off, nothing old when switched on, and nothing twice after a restart', async () => {
    const calls = fakeShell();
    localStorage.setItem(StorageKeys.quotaAlertsEnabled, 'off');
    const store = createAppStore();
    expect(store.getState().quotaAlertsEnabled).toBe(false);
    start(store);
    signedIn(store, plan(15));
    store.getState().setQuotaAlertsEnabled(true);
    expect(localStorage.getItem(StorageKeys.quotaAlertsEnabled)).toBe('on');
    signedIn(store, plan(14));
    await settle();
    expect(only(calls, 'show_notification')).toEqual([]);

    // A new page (a restart) in the same window: the threshold stays told.
    for (const stop of stops) stop();
    stops = [];
    const restarted = createAppStore();
    expect(restarted.getState().quotaAlertsEnabled).toBe(true);
    start(restarted);
    signedIn(restarted, plan(13));
    signedIn(restarted, plan(3));
    await settle();
    expect(only(calls, 'show_notification').map((args) => args.title)).toEqual(['5 小时额度即将用尽（不足 5%）']);
  });

  it('tells nothing of expired or image plans, and nothing signed out', async () => {
    const calls = fakeShell();
    const store = createAppStore();
    start(store);
    signedIn(store, { ...plan(3), isExpired: true });
    signedIn(store, { ...plan(3), modality: 'image', creditsQuota: 2000, creditsUsed: 1990 });
    store.setState({ user: { ...GUEST_PROFILE }, plans: [plan(2)] });
    await settle();
    expect(only(calls, 'show_notification')).toEqual([]);
  });
});
