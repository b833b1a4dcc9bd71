// The tray's texts of the default plan in the three languages, and the minute countdown.
import { describe, expect, it } from 'vitest';
import { formatMinutes, glanceOf, PLAIN_TRAY, trayStatusFor } from './tray-status';
import { textPlan } from './plan-fixture';

const plan = textPlan;

describe('trayStatusFor', () => {
  it.each([
    ['the figures with the countdown', plan(), 'zh-CN', '双模月度尊享订阅 · 5 小时额度 42% · 2 小时 15 分 后刷新'],
    ['a started minute counted whole', plan({ sliding5hQuota: { percent: 42.5, resetCountdownSeconds: 8101 } }), 'zh-CN',
      '双模月度尊享订阅 · 5 小时额度 43% · 2 小时 16 分 后刷新'],
    ['no countdown when none is due', plan({ sliding5hQuota: { percent: 100, resetCountdownSeconds: 0 }, resetCountdownSeconds: 0 }), 'zh-CN',
      '双模月度尊享订阅 · 5 小时额度 100%'],
    ['a tiny use still reads 100 %, as on the card', plan({ sliding5hQuota: { percent: 99.9, resetCountdownSeconds: 59 } }), 'zh-CN',
      '双模月度尊享订阅 · 5 小时额度 100% · 1 分 后刷新'],
    ['an expired plan', plan({ isExpired: true }), 'zh-CN', '双模月度尊享订阅 · 已过期'],
    ['an image plan by its credits', plan({ modality: 'image', creditsQuota: 2000, creditsUsed: 500 }), 'zh-CN',
      '双模月度尊享订阅 · 生图积分剩余 75%'],
    ['Traditional Chinese', plan(), 'zh-TW', '双模月度尊享订阅 · 5 小時額度 42% · 2 小時 15 分 後恢復'],
    ['English', plan({ planName: 'Pro Monthly' }), 'en-US', 'Pro Monthly · 5-hour quota 42% · refills in 2 h 15 m'],
  ])('%s', (_case, record, locale, figures) => {
    expect(trayStatusFor(glanceOf(record, true), locale, 'Zarvo AI', true)).toMatchObject({ tooltip: `Zarvo AI · ${figures}`, menuLine: figures });
  });

  it('prefixes the tooltip with the displayed brand', () => {
    expect(trayStatusFor(glanceOf(plan(), true), 'zh-CN', 'Acme', true).tooltip).toBe('Acme · 双模月度尊享订阅 · 5 小时额度 42% · 2 小时 15 分 后刷新');
  });

  it('is the plain title signed out or without a plan; without a plan the quota is empty', () => {
    expect(trayStatusFor(glanceOf(plan(), false), 'zh-CN', 'Zarvo AI', false)).toEqual(PLAIN_TRAY);
    expect(PLAIN_TRAY).toEqual({ tooltip: null, menuLine: null, quota: null });
    expect(trayStatusFor(glanceOf(undefined, true), 'zh-CN', 'Acme', true)).toEqual({
      tooltip: null,
      menuLine: null,
      quota: { class: 'empty', percentage: 0, text: 'Acme' },
    });
  });
});

describe('the quota for the tray icon and status bars', () => {
  it.each([
    ['20 % is still ok', plan({ sliding5hQuota: { percent: 20, resetCountdownSeconds: 7980 } }), 'zh-CN',
      { class: 'ok', percentage: 20, text: '双模月度尊享订阅 · 5h 20% · 2h 13m' }],
    ['19.5 % shows 20 % and is ok, as the card reads it', plan({ sliding5hQuota: { percent: 19.5, resetCountdownSeconds: 0 } }), 'zh-CN',
      { class: 'ok', percentage: 20, text: '双模月度尊享订阅 · 5h 20%' }],
    ['under 20 % is low', plan({ sliding5hQuota: { percent: 19, resetCountdownSeconds: 60 } }), 'en-US',
      { class: 'low', percentage: 19, text: '双模月度尊享订阅 · 5h 19% · 1m' }],
    ['5 % is still low', plan({ sliding5hQuota: { percent: 5, resetCountdownSeconds: 60 } }), 'zh-CN',
      { class: 'low', percentage: 5, text: '双模月度尊享订阅 · 5h 5% · 1m' }],
    ['under 5 % is critical', plan({ sliding5hQuota: { percent: 4, resetCountdownSeconds: 60 } }), 'zh-CN',
      { class: 'critical', percentage: 4, text: '双模月度尊享订阅 · 5h 4% · 1m' }],
    ['used up is empty', plan({ sliding5hQuota: { percent: 0, resetCountdownSeconds: 3600 } }), 'zh-CN',
      { class: 'empty', percentage: 0, text: '双模月度尊享订阅 · 5h 0% · 1h 0m' }],
    ['an expired plan is empty', plan({ isExpired: true }), 'en-US',
      { class: 'empty', percentage: 0, text: '双模月度尊享订阅 · expired' }],
    ['an image plan keeps the normal icon, however few credits', plan({ modality: 'image', creditsQuota: 2000, creditsUsed: 1990 }), 'zh-CN',
      { class: 'ok', percentage: 1, text: '双模月度尊享订阅 · 生图积分剩余 1%' }],
  ])('%s', (_case, record, locale, quota) => {
    expect(trayStatusFor(glanceOf(record, true), locale, 'Zarvo AI', true).quota).toEqual(quota);
  });
});

describe('formatMinutes', () => {
  it.each([
    [1, 'zh-CN', '1 分'],
    [59, 'en-US', '59 m'],
    [60, 'zh-CN', '1 小时 0 分'],
    [135, 'zh-CN', '2 小时 15 分'],
    [135, 'zh-TW', '2 小時 15 分'],
    [135, 'en-US', '2 h 15 m'],
    [300, 'en-US', '5 h 0 m'],
  ])('%i minutes in %s read %s', (minutes, locale, text) => {
    expect(formatMinutes(minutes, locale)).toBe(text);
  });
});
