import { describe, expect, it } from 'vitest';
import { translate, type LocaleCode, type Translator } from '@/i18n/translate';
import { mapSubscription } from '../utils/map-subscription';
import { expiryLine, tagLabelShown } from './plan-card';
import { quotaRowsOf } from './quota-rows';

const NOW = Date.now();
const future = new Date(NOW + 3 * 86_400_000).toISOString();
const past = new Date(NOW - 86_400_000).toISOString();
const textsOf = (locale: LocaleCode): Translator => (key, params) => translate(key, locale, params);
const zh = textsOf('zh-CN');
const plan = (raw: Record<string, unknown>) => mapSubscription({ expires_at: future, ...raw }, true, NOW);
const resettable = (raw: Record<string, unknown>) => Object.fromEntries(quotaRowsOf(plan(raw), zh).map((row) => [row.type, row.resettable]));

describe('quota rows and their reset rules', () => {
  it.each([
    { name: 'month plan with every window used', raw: { plan_id: 'month', remaining_percent: 40, quota_utilization_percent: 60, cycle_quota_usd: 300, cycle_consumed_usd: 30, weekly_consumed_usd: 6 }, rows: { '5h': true, week: true, month: true } },
    { name: 'month plan, all full', raw: { plan_id: 'month' }, rows: { '5h': false, week: false, month: false } },
    { name: '99.9 % shows as 100 and offers no reset', raw: { plan_id: 'month', window_quota_usd: 8, consumed_usd: 0.001 }, rows: { '5h': false, week: false, month: false } },
    { name: 'week plan: its week is never refilled', raw: { plan_id: 'week', remaining_percent: 40, quota_utilization_percent: 60, weekly_consumed_usd: 10 }, rows: { '5h': true, week: false } },
    { name: 'week plan with its week spent: no 5-hour refill either', raw: { plan_id: 'week', remaining_percent: 40, quota_utilization_percent: 60, cycle_quota_usd: 30, cycle_consumed_usd: 30 }, rows: { '5h': false, week: false } },
    { name: 'day plan: one row', raw: { plan_id: 'day', remaining_percent: 10, quota_utilization_percent: 90 }, rows: { '5h': true } },
    { name: 'expired plan: nothing to refill', raw: { plan_id: 'month', expires_at: past, remaining_percent: 10, quota_utilization_percent: 90, cycle_consumed_usd: 100 }, rows: { '5h': false, week: false, month: false } },
  ])('$name', ({ raw, rows }) => {
    expect(resettable(raw)).toEqual(rows);
  });

  it('a spent week replaces the weekly countdown with the renewal hint', () => {
    const rows = quotaRowsOf(plan({ plan_id: 'week', cycle_quota_usd: 30, cycle_consumed_usd: 30, weekly_reset_countdown_seconds: 500 }), zh);
    expect(rows[1]?.line).toBe('套餐总额度已用完，请续费后继续使用');
  });

  it.each<[LocaleCode, (string | null)[], string[]]>([
    ['zh-CN', ['下次重置: 1h 2m 05s', '下次刷新: 1天 1h 0m', null], ['5小时会话额度', '周度模型总额度', '月度模型总额度']],
    ['zh-TW', ['下次重置: 1h 2m 05s', '下次恢復: 1天 1h 0m', null], ['5小時會話額度', '週度模型總額度', '月度模型總額度']],
    ['en-US', ['Next reset: 1h 2m 05s', 'Next refill: 1d 1h 0m', null], ['5-hour session quota', 'Weekly model quota', 'Monthly model quota']],
  ])('%s: countdown lines use the ticking countdown in the language; the month row has none', (locale, lines, labels) => {
    const rows = quotaRowsOf(plan({ plan_id: 'month', reset_countdown_seconds: 3725, remaining_percent: 40, quota_utilization_percent: 60, weekly_reset_countdown_seconds: 90_000 }), textsOf(locale));
    expect(rows.map((row) => row.line)).toEqual(lines);
    expect(rows.map((row) => row.label)).toEqual(labels);
  });
});

describe('expiry line', () => {
  it.each<[LocaleCode, Record<string, unknown>, string | RegExp]>([
    ['zh-CN', {}, '长期有效'],
    ['zh-CN', { expires_at: past }, /^到期: \d{4}\/\d{2}\/\d{2} \d{2}:\d{2} \(已过期\)$/],
    ['zh-CN', { expires_at: future }, /^到期: \d{4}\/\d{2}\/\d{2} \d{2}:\d{2} \(3天\)$/],
    ['en-US', {}, 'No expiry'],
    ['en-US', { expires_at: past }, /^Expires: [A-Z][a-z]{2} \d{1,2}, \d{4}, \d{2}:\d{2} \(expired\)$/],
    ['en-US', { expires_at: future }, /^Expires: [A-Z][a-z]{2} \d{1,2}, \d{4}, \d{2}:\d{2} \(3 d left\)$/],
    ['zh-TW', { expires_at: past }, /^到期: \d{4}\/\d{2}\/\d{2} \d{2}:\d{2} \(已過期\)$/],
  ])('%s: %o reads %s', (locale, raw, line) => {
    expect(expiryLine(mapSubscription(raw, false, NOW), textsOf(locale), locale)).toMatch(line);
  });
});

describe('tag label', () => {
  it.each<[LocaleCode, string | undefined, string]>([
    ['zh-CN', 'PLUS 旗舰', 'PLUS 旗舰'],
    ['en-US', 'PRO 攻坚', textsOf('en-US')('cockpit.plans.weekTier')],
    ['zh-TW', 'DAILY 极速', textsOf('zh-TW')('cockpit.plans.dayTier')],
    ['en-US', '限时特惠', '限时特惠'],
    ['en-US', undefined, ''],
  ])('%s: the tag %s reads %s', (locale, tag, shown) => {
    expect(tagLabelShown(tag, textsOf(locale))).toBe(shown);
  });
});
