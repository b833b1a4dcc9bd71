import { describe, expect, it } from 'vitest';
import { buildSupportedModels, chooseDefaultPlanId, formatExpiry, isImagePlan, mapSubscription } from './map-subscription';

const NOW = new Date(2026, 9, 10, 12, 0, 0).getTime();
const map = (raw: unknown) => mapSubscription(raw, false, NOW);

describe('5-hour window', () => {
  it.each([
    { name: 'given shares win (42.5 / 57.5)', raw: { remaining_percent: 42.5, quota_utilization_percent: 57.5, window_quota_usd: 8, consumed_usd: 8 }, percent: 42.5 },
    { name: 'only one share given falls back to USD', raw: { remaining_percent: 42.5, window_quota_usd: 8, consumed_usd: 2 }, percent: 75 },
    { name: '0.001 of 8 USD is never 100', raw: { window_quota_usd: 8, consumed_usd: 0.001 }, percent: 99.9 },
    { name: 'nothing consumed', raw: { window_quota_usd: 8, consumed_usd: 0 }, percent: 100 },
    { name: 'overdrawn window', raw: { window_quota_usd: 8, consumed_usd: 9 }, percent: 0 },
    { name: 'tokens when no USD window', raw: { window_quota_tokens: 1000, consumed_tokens: 250 }, percent: 75 },
    { name: 'default token window', raw: { consumed_tokens: 2_000_000 }, percent: 90 },
    { name: 'shares outside 0..100 are clamped', raw: { remaining_percent: 140, quota_utilization_percent: -40 }, percent: 100 },
  ])('$name', ({ raw, percent }) => {
    expect(map(raw).sliding5hQuota?.percent).toBe(percent);
  });

  it.each([
    { name: 'reset time wins', raw: { window_resets_at: new Date(NOW + 90_500).toISOString(), reset_countdown_seconds: 5 }, seconds: 90 },
    { name: 'past reset time is 0', raw: { window_resets_at: new Date(NOW - 1000).toISOString() }, seconds: 0 },
    { name: 'unreadable reset time falls to the countdown', raw: { window_resets_at: 'soon', reset_countdown_seconds: 42 }, seconds: 42 },
    { name: 'consumed tokens without a countdown', raw: { consumed_tokens: 10 }, seconds: 18_000 },
    { name: 'nothing known', raw: {}, seconds: 0 },
  ])('countdown: $name', ({ raw, seconds }) => {
    const plan = map(raw);
    expect(plan.sliding5hQuota?.resetCountdownSeconds).toBe(seconds);
    expect(plan.resetCountdownSeconds).toBe(seconds);
  });
});

describe('weekly and monthly windows', () => {
  it.each([
    { name: 'week plan: cycle caps the week (50/30, 25 used)', raw: { plan_id: 'week-pro', weekly_quota_usd: 50, cycle_quota_usd: 30, cycle_consumed_usd: 25 }, weekly: 17 },
    { name: 'week plan: cycle leftover raises the consumption', raw: { plan_id: 'week-pro', weekly_quota_usd: 20, weekly_consumed_usd: 2, cycle_quota_usd: 30, cycle_consumed_usd: 25 }, weekly: 25 },
    { name: 'week plan without figures uses 50', raw: { plan_id: 'week-pro', consumed_usd: 5 }, weekly: 90 },
    { name: 'week plan whole cycle spent', raw: { plan_id: 'week-pro', cycle_quota_usd: 30, cycle_consumed_usd: 31 }, weekly: 0 },
    { name: 'month plan default week of 60', raw: { plan_id: 'month', weekly_consumed_usd: 15 }, weekly: 75 },
  ])('$name', ({ raw, weekly }) => {
    expect(map(raw).weeklyQuota?.percent).toBe(weekly);
  });

  it.each([
    { name: 'cycle of 20 USD counts as 200', raw: { cycle_quota_usd: 20, cycle_consumed_usd: 50 }, monthly: 75 },
    { name: 'cycle of 300', raw: { cycle_quota_usd: 300, cycle_consumed_usd: 30 }, monthly: 90 },
    { name: 'falls back to consumed_usd', raw: { cycle_quota_usd: 100, consumed_usd: 100 }, monthly: 0 },
    { name: 'negative consumption stays at 100', raw: { cycle_quota_usd: 100, cycle_consumed_usd: -5 }, monthly: 100 },
  ])('month: $name', ({ raw, monthly }) => {
    expect(map({ plan_id: 'month-plus', ...raw }).monthlyQuota?.percent).toBe(monthly);
  });

  it('a day plan has neither window; a week plan has no month', () => {
    expect(map({ plan_id: 'day-pass' })).toMatchObject({ periodType: 'day', weeklyQuota: undefined, monthlyQuota: undefined });
    expect(map({ plan_id: 'week-pro' }).monthlyQuota).toBeUndefined();
  });

  it('weekly countdown from the reset time, else the given seconds', () => {
    const at = new Date(NOW + 3 * 86_400_000).toISOString();
    expect(map({ plan_id: 'week', weekly_resets_at: at }).weeklyQuota).toMatchObject({ resetCountdownSeconds: 259_200, weeklyResetsAt: at });
    expect(map({ plan_id: 'week', weekly_reset_countdown_seconds: 77 }).weeklyQuota).toMatchObject({ resetCountdownSeconds: 77, weeklyResetsAt: null });
  });
});

describe('period, names and image plans', () => {
  it.each([
    [{ plan_id: 'p-day-1', plan_name: 'X' }, 'day', 'DAILY 极速'],
    [{ plan_id: 'p', plan_name: '极速畅享日卡' }, 'day', 'DAILY 极速'],
    [{ plan_id: 'p', plan_name: '三天体验' }, 'day', 'DAILY 极速'],
    [{ plan_id: 'weekly', plan_name: 'X' }, 'week', 'PRO 攻坚'],
    [{ plan_id: 'p', plan_name: '全能周度冲刺卡' }, 'week', 'PRO 攻坚'],
    [{ plan_id: 'p', plan_name: 'Monthly' }, 'month', 'PLUS 旗舰'],
  ])('%o is a %s plan', (raw, period, tag) => {
    expect(map(raw)).toMatchObject({ periodType: period, tagLabel: tag });
  });

  it('a given tag label wins; a missing name reads "Dedicated Plan"', () => {
    expect(map({ tag_label: '企业' }).tagLabel).toBe('企业');
    expect(map({}).planName).toBe('Dedicated Plan');
  });

  it.each([
    [{ plan_name: 'GPT 生图专属月卡' }, 'image', 2000],
    [{ plan_name: 'Image Pro' }, 'image', undefined],
    [{ plan_name: '图片包', credits_quota: 500 }, 'image', 500],
    [{ plan_name: '文本', modality: 'text' }, 'text', undefined],
  ])('%o has modality %s and credits %s', (raw, modality, credits) => {
    expect(map(raw)).toMatchObject({ modality, creditsQuota: credits, creditsUsed: 0, perRequestCredits: 1 });
  });

  it('image plans are recognised by modality, name or id', () => {
    expect(isImagePlan({ modality: 'text', planName: 'X', id: 'sub-image-1' })).toBe(true);
    expect(isImagePlan({ modality: 'text', planName: 'IMAGE plan', id: 's' })).toBe(true);
    expect(isImagePlan({ modality: 'text', planName: '月卡', id: 's' })).toBe(false);
  });
});

describe('expiry', () => {
  it('formats local time and counts a started day as a whole one', () => {
    const at = new Date(2026, 9, 18, 13, 15).toISOString();
    expect(formatExpiry(at, NOW)).toEqual({ formatted: '2026/10/18 13:15', raw: at, isExpired: false, daysLeft: 9 });
  });

  it.each([
    ['absent', undefined],
    ['empty', ''],
    ['unreadable', 'tomorrow'],
    ['a number', 12345],
  ])('%s expiry reads as never', (_label, value) => {
    expect(formatExpiry(value, NOW)).toEqual({ formatted: '2099/12/31 23:59', raw: null, isExpired: false, daysLeft: 9999 });
  });

  it('now or earlier is expired with 0 days left', () => {
    expect(formatExpiry(new Date(NOW).toISOString(), NOW)).toMatchObject({ isExpired: true, daysLeft: 0 });
    expect(map({ expires_at: new Date(NOW - 1).toISOString() })).toMatchObject({ isExpired: true, expireDaysLeft: 0 });
  });
});

describe('malformed records', () => {
  it.each([null, 'text', 42, [], { subscription_id: {}, plan_name: 7, api_key: 3, allowed_model_ids: 'gpt', remaining_percent: '40', quota_utilization_percent: '60', window_quota_usd: 'NaN', cycle_quota_usd: -1, expires_at: {} }])(
    '%o maps to defaults without throwing',
    (raw) => {
      const plan = map(raw);
      expect(plan.sliding5hQuota?.percent).toBe(100);
      expect(plan.weeklyQuota?.percent).toBe(100);
      expect(plan.monthlyQuota?.percent).toBe(100);
      expect(plan.expireDaysLeft).toBe(9999);
      expect(plan.supportedModels?.map((m) => m.id)).toEqual(['gpt-6-astra', 'gpt-5.6-sol']);
      expect(Number.isFinite(plan.resetCountdownSeconds)).toBe(true);
    },
  );
});

describe('models and default plan', () => {
  it('lists the allowed ids in order, unknown ones by prefix', () => {
    expect(buildSupportedModels(['claude-opus-5', 'claude-x', 'deepseek-y', 'foo', 7])).toEqual([
      { id: 'claude-opus-5', name: 'Claude 5 Opus', provider: 'Anthropic', contextWindow: '256k', status: 'idle' },
      { id: 'claude-x', name: 'claude-x', provider: 'Anthropic', contextWindow: '128k', status: 'idle' },
      { id: 'deepseek-y', name: 'deepseek-y', provider: 'DeepSeek', contextWindow: '128k', status: 'idle' },
      { id: 'foo', name: 'foo', provider: 'OpenAI', contextWindow: '128k', status: 'idle' },
    ]);
  });

  it.each([
    [['a', 'b'], 'b', 'b'],
    [['a', 'b'], 'gone', 'a'],
    [['a', 'b'], null, 'a'],
    [[], 'a', null],
  ])('ids %o with stored %s choose %s', (ids, stored, chosen) => {
    expect(chooseDefaultPlanId(ids, stored)).toBe(chosen);
  });
});
